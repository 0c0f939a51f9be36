// What every block action checks before it acts, and again after a
// confirmation: the editor may change blocks, and still shows what the
// library stores (it never acts on a stale view).
#include "Velmora/editor/BlockEditorCoordinator.h"

#include "Velmora/editor/document/StoredContent.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/WritingTrash.h"

namespace velmora {

void BlockEditorCoordinator::clearGeometryCaches() {
  cachedRanges_.reset();
  if (textView_) textView_->clearBlockFrames();
}

bool BlockEditorCoordinator::hasCurrentStoredContent() const {
  // Inside a running batch the list is ahead of the library by the batch's
  // own steps, which it persists at its end.
  return batching || storedCheck_.shows(store_.archive().collection, ref_, lastBlocks_, blocksGeneration_);
}

bool BlockEditorCoordinator::canEditBlockControls() const {
  return textView_ && !textView_->isReadOnly() && !textView_->hasMarkedText() && !store_.readOnly() &&
         hasCurrentStoredContent();
}

bool BlockEditorCoordinator::canApplyConfirmedEdit(const std::vector<Block>& shown, const ContentRef& ref) {
  if (store_.readOnly()) return false;
  if (!textView_ || textView_->isReadOnly()) return false;
  if (ref_ == ref && lastBlocks_ == shown && canEditBlockControls()) return true;
  store_.updateInterface([](InterfaceState& ui) { ui.notice = kWritingChangedText; });
  return false;
}

void BlockEditorCoordinator::whenConfirmed(const RemovalAlert& alert,
                                           std::function<void(BlockEditorCoordinator&)> confirmed) {
  if (!confirmations_ || !textView_) return;
  // The editor may be gone, or show other writing, once the answer comes.
  confirmations_->confirm(alert, [view = QPointer<BlockTextView>(textView_), shown = lastBlocks_, ref = ref_,
                                  confirmed = std::move(confirmed)](bool yes) {
    BlockEditorCoordinator* editor = view ? view->owner() : nullptr;
    if (!yes || !editor || !editor->canApplyConfirmedEdit(shown, ref)) return;
    confirmed(*editor);
  });
}

} // namespace velmora

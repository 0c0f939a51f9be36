#include "Velmora/editor/controls/OverlayRefresh.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/store/AppStore.h"

#include "core/foundation/NextTurn.h"

namespace velmora {

OverlayRefresh::OverlayRefresh(BlockTextView& view) : QObject(&view), view_(&view), guards_(view) {}

void OverlayRefresh::addHook(OverlayStage stage, Hook hook) {
  hooks_[static_cast<std::size_t>(stage)].push_back(std::move(hook));
}

void OverlayRefresh::schedule() {
  wanted_ = true;
  if (!posted_) post(true);
}

void OverlayRefresh::post(bool mayWait) {
  posted_ = true;
  onNextTurn(this, [this, mayWait] {
    posted_ = false;
    // A pass that started since it was asked for placed everything already.
    if (!wanted_) return;
    // With the store's publication queued (a keystroke's edit), the editor's
    // update after it runs a pass at once: this one waits behind it, once.
    const BlockEditorCoordinator* editor = view_ ? view_->owner() : nullptr;
    if (mayWait && editor && editor->store().publicationPending()) {
      post(false);
      return;
    }
    run();
  });
}

void OverlayRefresh::run() {
  if (!view_) return;
  if (running_) {
    schedule();
    return;
  }
  running_ = true;
  wanted_ = false;
  BlockTextView& view = *view_;
  BlockEditorCoordinator* editor = view.owner();
  const OverlayGeometry geometry(view);
  std::span<const Block> visible;
  if (editor) visible = editor->projectedBlocks();
  const OverlayPass pass{view, editor, geometry, visible, guards_.canEditBlockControls()};
  for (const std::vector<Hook>& stage : hooks_)
    for (const Hook& hook : stage) hook(pass);
  running_ = false;
}

} // namespace velmora

#include "Velmora/editor/BlockReplacement.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/store/AppStore.h"

#include "core/model/TaskMetadata.h"

#include <QSet>

#include <algorithm>

namespace velmora {

bool replacingWritingBlocks(BlockEditorCoordinator& editor, const QString& label, bool requiringInput,
                            bool coalescingTyping, const std::function<void()>& body) {
  BlockTextView* view = editor.textView();
  if (!view || view->isReadOnly()) return false;
  const std::optional<std::vector<QString>>& structural = view->structuralSelectionIDs();
  if (!structural || editor.lastBlocks().empty()) return false;
  const QSet<QString> selected(structural->begin(), structural->end());
  const std::vector<Block> oldBlocks = editor.lastBlocks();
  const auto first = std::ranges::find_if(oldBlocks, [&](const Block& block) { return selected.contains(block.id); });
  if (first == oldBlocks.end()) return false;

  const std::optional<WritingSelection> before = editor.captureWritingSelection();
  AppStore& store = editor.store();
  // The step cannot merge with typing from before; typing after it can.
  if (coalescingTyping) store.transactions().renewEditingSession();
  const bool ownsBatch = !editor.batching;
  editor.batching = true;

  // The selected blocks give way to one empty paragraph where the first
  // stood, keeping its id (and so what refers to it) and its indent.
  const Block replacement = Block::make(first->id, BlockKind::paragraph, QString(), {}, false, first->indent);
  std::vector<Block> edited;
  edited.reserve(oldBlocks.size());
  for (const Block& block : oldBlocks) {
    if (&block == &*first)
      edited.push_back(replacement);
    else if (!selected.contains(block.id))
      edited.push_back(block);
  }
  editor.clearStructuralSelection();
  const std::vector<Block> normalized =
      preservingTaskMetadata(store.archive().collection, std::move(edited), store.clock().now(), true);
  // Persisting waits for the batch: nothing to store yet.
  editor.render(normalized, true, {}, true);
  if (const std::optional<TextRange> range = editor.range(replacement.id))
    editor.setSelectedRange({range->location, 0});
  editor.synchronizeTypingAttributes();

  body();

  // The input added nothing: compared with what was shown before it (the
  // settled list), not with the list before settling, which may differ in
  // task data and would keep an empty replacement.
  if (requiringInput && editor.lastBlocks() == normalized) {
    editor.render(oldBlocks, true, {}, false);
    if (before) editor.restoreWritingSelection(*before);
    // The editor shows what the library held before: there is nothing to
    // persist (persisting it anyway would let the library settle blocks the
    // user never touched into a step).
    if (ownsBatch) editor.batching = false;
    return true;
  }
  if (ownsBatch) {
    editor.batching = false;
    editor.persist(editor.lastBlocks(), oldBlocks, label, coalescingTyping,
                   WritingEditSelections{before, editor.captureWritingSelection()});
  }
  return true;
}

} // namespace velmora

/*
 * Folds and unfolds toggle blocks and redraws the editor to match. The editor holds the set of
 * folded ids: each change is made on a copy, set on the editor, then handed to the store and
 * rendered from there. Folding by id also looks after the caret and the focus, while revealing a
 * block only opens what hides it.
 */
#include "Velmora/editor/find/Folding.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/find/OutlineRules.h"
#include "Velmora/store/FoldedBlocks.h"

#include "core/model/WritingStructure.h"

namespace velmora::Folding {

namespace {

// Reads the folds back from the editor, so the new set must be in place before this is called.
void showFolds(BlockEditorCoordinator& editor) {
  rememberEditorFolds(editor.store(), editor.collapsedBlocks(), editor.ref());
  editor.render(editor.lastBlocks(), true, {}, false);
}

} // namespace

void setSectionCollapsed(BlockEditorCoordinator& editor, const QString& id, bool collapsed) {
  BlockTextView* view = editor.textView();
  // Looks the block up anew at each call, because a position found before the composition is
  // committed may no longer hold after it. An unknown id counts as no toggle.
  const auto isToggle = [&] {
    const std::optional<qsizetype> position = OutlineRules::positionOf(editor.lastBlocks(), id);
    return position && editor.lastBlocks()[std::size_t(*position)].kind == BlockKind::toggle;
  };
  if (!view || !isToggle()) return;
  // The composition ends first; its text may change the blocks.
  view->commitMarkedText();
  if (!isToggle()) return;
  QSet<QString> folds = editor.collapsedBlocks();
  if (collapsed) {
    const std::optional<BlockRange> section = WritingStructure::descendants(id, editor.lastBlocks());
    const std::optional<QString> current = editor.currentID();
    // The caret must not stay in text about to be hidden. With a section of blocks 4 to 6, a caret
    // in block 5 moves to the start of the toggle's line, while one in block 7 stays.
    if (section && !section->empty() && current) {
      const std::optional<qsizetype> at = OutlineRules::positionOf(editor.lastBlocks(), *current);
      if (at && section->contains(*at))
        if (const std::optional<TextRange> line = editor.range(id)) editor.setSelectedRange({line->location, 0});
    }
    folds.insert(id);
  } else {
    folds.remove(id);
  }
  editor.setCollapsedBlocks(std::move(folds));
  showFolds(editor);
  // The handle is weak, so focus is applied only if its target still exists.
  if (const std::shared_ptr<FocusableEditor> focus = view->focusHandle().lock()) focus->applyEditorFocus();
}

void toggleSection(BlockEditorCoordinator& editor, const QString& id) {
  setSectionCollapsed(editor, id, !editor.collapsedBlocks().contains(id));
}

// True means the folds changed and the editor was rendered again; false covers both an unknown
// block and one that no fold hides, and neither costs a render.
bool revealFoldedAncestors(BlockEditorCoordinator& editor, const QString& blockID) {
  const std::optional<qsizetype> position = OutlineRules::positionOf(editor.lastBlocks(), blockID);
  if (!position) return false;
  QSet<QString> folds = OutlineRules::revealing(editor.collapsedBlocks(), editor.lastBlocks(), *position);
  if (folds == editor.collapsedBlocks()) return false;
  editor.setCollapsedBlocks(std::move(folds));
  showFolds(editor);
  return true;
}

} // namespace velmora::Folding

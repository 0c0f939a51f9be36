// Return decides which block comes next: a split, an empty block above, the
// end of an empty list item, a toggle's first child, a line inside a code
// block or a table cell, a paragraph after an embedded block. The whole
// press is one undo step "Insert block".
#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/KindChanges.h"

#include "core/foundation/Identifiers.h"
#include "core/model/WritingStructure.h"

namespace velmora {

namespace {

bool returnMakesParagraphAbove(BlockKind kind) {
  switch (kind) {
  case BlockKind::heading1:
  case BlockKind::heading2:
  case BlockKind::heading3:
  case BlockKind::quote:
  case BlockKind::callout: return true;
  default: return false;
  }
}

bool returnEndsWhenEmpty(BlockKind kind) {
  switch (kind) {
  case BlockKind::todo:
  case BlockKind::bullet:
  case BlockKind::numbered:
  case BlockKind::quote:
  case BlockKind::heading1:
  case BlockKind::heading2:
  case BlockKind::heading3:
  case BlockKind::callout: return true;
  default: return false;
  }
}

bool returnMakesParagraphAfterSplit(BlockKind kind) {
  return returnMakesParagraphAbove(kind) || kind == BlockKind::divider;
}

bool returnIsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

void EditorInput::insertNewline() {
  BlockEditorCoordinator* editor = owner();
  if (editor && replacingWritingBlocks(*editor, kReplaceBlocksLabel, false, false, [] {})) return;
  if (editor && editor->taskEditing && !hasMarkedText()) {
    editor->neighbours().endTaskEditing();
    view_.clearFocus();
    return;
  }
  if (!editor) return standardNewline();
  labelledBatch(InputLabels::kInsertBlock, [this] { insertBlockBreak(); });
}

void EditorInput::insertBlockBreak() {
  BlockEditorCoordinator* editor = owner();
  const Block* found = currentBlock();
  if (!editor || !found) return standardNewline();
  const Block block = *found;
  const BlockKind kind = block.kind;
  const TextRange selected = selection();
  const std::optional<TextRange> range = editor->range(block.id);

  if (isEmbedded(kind)) return insertBlock(BlockKind::paragraph, block.id);

  if (kind == BlockKind::toggle && range && selected.location >= range->location + block.text.size()) {
    editor->openFold(block.id);
    std::vector<Block> blocks = editor->lastBlocks();
    const auto at = std::ranges::find(blocks, block.id, &Block::id);
    const Block child = Block::make(newIdentifier(), BlockKind::paragraph, QString(), {}, false,
                                    std::min<std::int64_t>(block.indent + 1, WritingStructure::maximumIndent));
    blocks.insert(at + 1, child);
    if (commitList(std::move(blocks), InputLabels::kAddToToggle))
      if (const std::optional<TextRange> placed = editor->range(child.id)) placeCaret(placed->location);
    return;
  }

  if (kind == BlockKind::code) {
    const DocumentEditorText& text = view_.editorText();
    qsizetype lineStart = selected.location;
    while (lineStart > 0 && !returnIsLineBreak(text.text({lineStart - 1, 1}).front())) --lineStart;
    const QString before = text.text({lineStart, selected.location - lineStart});
    qsizetype run = 0;
    while (run < before.size() && (before[run] == u' ' || before[run] == u'\t')) ++run;
    insertText(QString(QChar(0x2028)) + before.left(run));
    return;
  }

  if (selected.isEmpty() && range && selected.location == range->location && !block.text.isEmpty() &&
      kind != BlockKind::table) {
    std::vector<Block> blocks = editor->lastBlocks();
    const auto at = std::ranges::find(blocks, block.id, &Block::id);
    blocks.insert(at, Block::make(newIdentifier(), returnMakesParagraphAbove(kind) ? BlockKind::paragraph : kind,
                                  QString(), {}, false, block.indent));
    if (commitList(std::move(blocks), InputLabels::kChangeBlock)) {
      if (const std::optional<TextRange> moved = editor->range(block.id)) {
        editor->setSelectedRange({moved->location, 0});
        editor->synchronizeTypingAttributes();
      }
    }
    return;
  }

  if (block.text.isEmpty() && returnEndsWhenEmpty(kind)) {
    if (block.indent > 0)
      indentation().insertBacktab();
    else
      KindChanges::convert(*editor, BlockKind::paragraph);
    return;
  }

  if (kind == BlockKind::table) {
    insertText(QString(QChar(0x2028)));
    return;
  }

  standardNewline();
  if (returnMakesParagraphAfterSplit(kind)) {
    KindChanges::convert(*editor, BlockKind::paragraph);
  } else if (kind == BlockKind::todo) {
    // A new to-do below a checked one starts unchecked.
    const Block* next = currentBlock();
    if (next && next->checked) {
      const QString id = next->id;
      const TextRange caret = selection();
      std::vector<Block> blocks = editor->lastBlocks();
      for (Block& each : blocks)
        if (each.id == id) each.checked = false;
      if (commitList(std::move(blocks), InputLabels::kChangeBlock)) placeCaret(caret.location);
    }
  }
}

} // namespace velmora

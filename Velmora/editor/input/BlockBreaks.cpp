// Return decides which block comes next: a split, an empty block above, the
// end of an empty list item, a toggle's first child, a line inside a code
// block or a table cell, a paragraph after an embedded block. The whole
// press is one undo step "Insert block". Shift+Return breaks the line
// inside the block.
#include "Velmora/editor/input/BlockBreaks.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockReplacement.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/document/EditorCharacters.h"

#include "core/foundation/Identifiers.h"
#include "core/model/WritingStructure.h"

namespace velmora {

namespace {

// Kinds that Return does not repeat: the empty block put above one, and the block split off after
// one, become plain paragraphs.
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

// Kinds that an empty block gives up on Return instead of splitting. An empty toggle is not among
// them, as its caret is already at the end of its text and it gets a child first.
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

// U+2028 has to count, because Return inside a code block inserts it as the line break.
bool returnIsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

// The press is over if replacingWritingBlocks() takes it. While a task is edited, Return ends the
// editing rather than splitting, except during input method composition, when the key still
// belongs to the marked text.
void BlockBreaks::insertNewline() {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && replacingWritingBlocks(*editor, kReplaceBlocksLabel, false, false, [] {})) return;
  if (editor && editor->taskEditing && !input_.hasMarkedText()) {
    editor->neighbours().endTaskEditing();
    view_.clearFocus();
    return;
  }
  if (!editor) return input_.standardNewline();
  input_.labelledBatch(InputLabels::kInsertBlock, [this] { insertBlockBreak(); });
}

void BlockBreaks::insertLineBreak() {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && replacingWritingBlocks(*editor, kReplaceBlocksLabel, false, false, [] {})) return;
  if (!input_.hasMarkedText() && input_.tablesAndCode().exitCodeBlock(true)) return;
  if (!editor) {
    input_.standardInsert(QString(QChar(0x2028)), input_.selection());
    return;
  }
  // U+2028 breaks the line without starting a new paragraph, so the text stays in the same block.
  input_.labelledBatch(InputLabels::kInsertLineBreak, [this] { input_.insertText(QString(QChar(0x2028))); });
}

// Tries the special cases in turn and falls through to an ordinary split. The order matters: the
// code case must come before the start-of-block case, or Return at the start of a code block would
// add another code block above instead of a line.
void BlockBreaks::insertBlockBreak() {
  BlockEditorCoordinator* editor = input_.owner();
  const Block* found = input_.currentBlock();
  if (!editor || !found) return input_.standardNewline();
  // A copy, since the commits below may replace the blocks the pointer refers to.
  const Block block = *found;
  const BlockKind kind = block.kind;
  const TextRange selected = input_.selection();
  const std::optional<TextRange> range = editor->range(block.id);

  if (isEmbedded(kind)) return input_.typing().insertBlock(BlockKind::paragraph, block.id);

  // True at or past the end of the toggle's own text. With five characters starting at 10, a caret
  // at 15 adds a child, while one at 12 goes on to the split.
  if (kind == BlockKind::toggle && range && selected.location >= range->location + block.text.size()) {
    // Opened before the list is read and committed, because a block hidden in a fold has no range
    // and the caret could not be placed in it.
    editor->openFold(block.id);
    std::vector<Block> blocks = editor->lastBlocks();
    const auto at = std::ranges::find(blocks, block.id, &Block::id);
    // One level deeper than the toggle, up to the limit: under a toggle already at the maximum
    // indent, the new paragraph gets that same indent.
    const Block child = Block::make(newIdentifier(), BlockKind::paragraph, QString(), {}, false,
                                    std::min<std::int64_t>(block.indent + 1, WritingStructure::maximumIndent));
    blocks.insert(at + 1, child);
    if (input_.commitList(std::move(blocks), InputLabels::kAddToToggle))
      if (const std::optional<TextRange> placed = editor->range(child.id)) input_.placeCaret(placed->location);
    return;
  }

  if (kind == BlockKind::code) {
    const DocumentEditorText& text = view_.editorText();
    // Finds the start of the caret's line so the new line can repeat its indentation. Only blanks
    // before the caret are copied: on a line indented by four spaces, a caret at the end carries
    // over four, and one after the second space carries over two.
    qsizetype lineStart = selected.location;
    while (lineStart > 0 && !returnIsLineBreak(text.text({lineStart - 1, 1}).front())) --lineStart;
    const QString before = text.text({lineStart, selected.location - lineStart});
    qsizetype run = 0;
    while (run < before.size() && (before[run] == u' ' || before[run] == u'\t')) ++run;
    input_.insertText(QString(QChar(0x2028)) + before.left(run));
    return;
  }

  // The empty block goes above instead of splitting at offset 0, so this block keeps its id along
  // with its text.
  if (selected.isEmpty() && range && selected.location == range->location && !block.text.isEmpty() &&
      kind != BlockKind::table) {
    std::vector<Block> blocks = editor->lastBlocks();
    const auto at = std::ranges::find(blocks, block.id, &Block::id);
    blocks.insert(at, Block::make(newIdentifier(), returnMakesParagraphAbove(kind) ? BlockKind::paragraph : kind,
                                  QString(), {}, false, block.indent));
    if (input_.commitList(std::move(blocks), InputLabels::kChangeBlock)) {
      // Asked for again because the new block above has shifted this one; the caret stays with the
      // text it stood before.
      if (const std::optional<TextRange> moved = editor->range(block.id)) {
        editor->setSelectedRange({moved->location, 0});
        editor->synchronizeTypingAttributes();
      }
    }
    return;
  }

  // An empty nested block is handed to insertBacktab(), and only at indent 0 is it converted to a
  // paragraph.
  if (block.text.isEmpty() && returnEndsWhenEmpty(kind)) {
    if (block.indent > 0)
      input_.indentation().insertBacktab();
    else
      KindChanges::convert(*editor, BlockKind::paragraph);
    return;
  }

  // Tables are kept out of the start-of-block case above, so Return at a table's very start also
  // lands here and adds a line inside it.
  if (kind == BlockKind::table) {
    input_.insertText(QString(QChar(0x2028)));
    return;
  }

  // A divider is its one placeholder character: split after it wherever the
  // caret sits beside it, so the divider stays and the paragraph follows.
  if (kind == BlockKind::divider && block.text.isEmpty() && range && selected.isEmpty() &&
      selected.location == range->location && range->length > 0 &&
      view_.editorText().text({range->location, 1}) == QString(kZeroWidthSpace))
    editor->setSelectedRange({range->location + 1, 0});
  // The split comes first because convert() is not told which block to change: it acts where the
  // caret is, which is then the new block, and the one above keeps its kind.
  input_.standardNewline();
  if (returnMakesParagraphAfterSplit(kind)) {
    KindChanges::convert(*editor, BlockKind::paragraph);
  } else if (kind == BlockKind::todo) {
    // A new to-do below a checked one starts unchecked.
    const Block* next = input_.currentBlock();
    if (next && next->checked) {
      // The id and caret are kept by value, because committing the list may invalidate `next` and
      // move the caret, which is then put back.
      const QString id = next->id;
      const TextRange caret = input_.selection();
      std::vector<Block> blocks = editor->lastBlocks();
      for (Block& each : blocks)
        if (each.id == id) each.checked = false;
      if (input_.commitList(std::move(blocks), InputLabels::kChangeBlock)) input_.placeCaret(caret.location);
    }
  }
}

} // namespace velmora

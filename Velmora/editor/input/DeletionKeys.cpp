// Deleting keeps the block structure sound: selected blocks go to the Trash,
// code blocks never join their neighbours, table cells never merge and no
// block is pulled into a table, a block's start first outdents or loses its
// kind before it joins the block above, an embedded block is selected before
// it goes, and removing a date chip is its own undo step.
#include "Velmora/editor/input/DeletionKeys.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockActions.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/KindChanges.h"
#include "Velmora/editor/document/EditorValueReading.h"

#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace velmora {

namespace read = EditorValueReading;

namespace {

bool deletionTouchesDate(const DocumentEditorText& text, TextRange range) {
  if (range.isEmpty() || range.end() > text.length()) return false;
  bool found = false;
  text.forEachRun(EditorKey::dateMention, range, [&](const QVariant& value, TextRange) {
    found = value.isValid();
    return !found;
  });
  return found;
}

bool deletionInTable(const DocumentEditorText& text, qsizetype at) {
  return at >= 0 && at < text.length() && read::string(text.attributes(at), EditorKey::blockKind) == u"table";
}

// Extends the selection by the deletion's move.
void selectByMove(QTextCursor& cursor, DeletionKeys::Deletion deletion) {
  using enum DeletionKeys::Deletion;
  switch (deletion) {
  case wordBackward: cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor); break;
  case wordForward: cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor); break;
  case toLineStart: cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor); break;
  case toLineEnd: cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor); break;
  case backward:
  case forward: break;
  }
}

} // namespace

void DeletionKeys::deleteBackward() {
  deleteCharacter(Direction::backward);
}

void DeletionKeys::deleteForward() {
  deleteCharacter(Direction::forward);
}

// Backspace and Delete share their rules but for the side they take from and
// what keeps a caret with nothing selected from joining across a structure.
void DeletionKeys::deleteCharacter(Direction direction) {
  const bool forward = direction == Direction::forward;
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && view_.structuralSelectionIDs()) {
    BlockActions::trashBlocks(*editor, *view_.structuralSelectionIDs(), false);
    return;
  }
  if (deleteCodeCharacter(direction)) return;
  const TextRange selected = input_.selection();
  const DocumentEditorText& text = view_.editorText();
  const qsizetype at = selected.location;
  const TextRange range = !selected.isEmpty() ? selected
                          : forward           ? TextRange{at, at < text.length() ? 1 : 0}
                          : at > 0            ? TextRange{at - 1, 1}
                                              : TextRange{0, 0};
  if (input_.tablesAndCode().clearTableSelection()) return;
  QTextCursor cursor = view_.textCursor();
  const auto standard = [&] {
    if (cursor.hasSelection())
      cursor.removeSelectedText();
    else if (forward)
      cursor.deleteChar();
    else
      cursor.deletePreviousChar();
    view_.setTextCursor(cursor);
  };
  if (editor && deletionTouchesDate(text, range)) return input_.labelledBatch(InputLabels::kRemoveDate, standard);
  if (selected.isEmpty() && (forward ? keptFromJoiningForward(at) : keptFromJoiningBackward(at))) return;
  standard();
}

// A caret at the start of a cell or next to a table stays; at the start of a
// block it selects an embedded block, outdents, or turns the block into a
// paragraph before it would join the block above, and a code block never
// joins.
bool DeletionKeys::keptFromJoiningBackward(qsizetype at) {
  if (at <= 0) return false;
  const DocumentEditorText& text = view_.editorText();
  if (deletionInTable(text, at - 1) && !input_.tablesAndCode().cellContentRange(at)) return true;
  if (const std::optional<TextRange> cell = input_.tablesAndCode().cellContentRange(at); cell && cell->location == at)
    return true;
  BlockEditorCoordinator* editor = input_.owner();
  const Block* block = input_.currentBlock();
  const std::optional<TextRange> found = block ? editor->range(block->id) : std::nullopt;
  if (!block || !found || found->location != at) return false;
  if (block->kind == BlockKind::code) return true;
  if (isEmbedded(block->kind)) {
    editor->setSelectedRange({at, 1});
    return true;
  }
  if (block->indent > 0) {
    input_.indentation().insertBacktab();
    return true;
  }
  if (block->kind != BlockKind::paragraph) {
    KindChanges::convert(*editor, BlockKind::paragraph);
    return true;
  }
  return false;
}

// A caret at the end of a cell, or before a table, stays.
bool DeletionKeys::keptFromJoiningForward(qsizetype at) {
  const DocumentEditorText& text = view_.editorText();
  if (at + 1 < text.length() && text.text({at, 1}) == u"\n" && deletionInTable(text, at + 1)) return true;
  if (const std::optional<TextRange> cell = input_.tablesAndCode().cellContentRange(at); cell && cell->end() == at)
    return true;
  // The caret at the end of a cell's text stands on the cell's line end.
  return at > 0 && deletionInTable(text, at) && text.text({at, 1}) == u"\n";
}

void DeletionKeys::deleteByMove(Deletion deletion) {
  if (deleteCodeSelection(deletion)) return;
  QTextCursor cursor = view_.textCursor();
  if (!cursor.hasSelection()) selectByMove(cursor, deletion);
  view_.setTextCursor(cursor);
  // The wider selection goes through Backspace's rules (tables, dates).
  if (cursor.hasSelection()) deleteBackward();
}

// Inside a code block one grapheme goes (its whole cluster); an empty block
// turns into a paragraph and a selection is removed.
bool DeletionKeys::deleteCodeCharacter(Direction direction) {
  const bool forward = direction == Direction::forward;
  if (input_.hasMarkedText()) return false;
  const std::optional<TableAndCodeKeys::SelectedCode> code = input_.tablesAndCode().selectedCode();
  BlockEditorCoordinator* editor = input_.owner();
  if (!code || !editor) return false;
  const TextRange selected = input_.selection();
  if (code->block.text.isEmpty()) {
    KindChanges::convert(*editor, BlockKind::paragraph);
    return true;
  }
  if (!selected.isEmpty()) {
    input_.insertText(QString(), selected);
    return true;
  }
  const bool inside = forward ? selected.location < code->range.end() : selected.location > code->range.location;
  if (!inside) return true;
  const QString body = view_.editorText().text(code->range);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, body);
  finder.setPosition(static_cast<int>(selected.location - code->range.location));
  if (forward) {
    const qsizetype next = finder.toNextBoundary();
    const qsizetype to = next < 0 ? selected.location + 1 : code->range.location + next;
    input_.insertText(QString(), TextRange{selected.location, to - selected.location});
  } else {
    const qsizetype previous = finder.toPreviousBoundary();
    const qsizetype from = previous < 0 ? selected.location - 1 : code->range.location + previous;
    input_.insertText(QString(), TextRange{from, selected.location - from});
  }
  return true;
}

bool DeletionKeys::deleteCodeSelection(Deletion deletion) {
  if (input_.hasMarkedText()) return false;
  const std::optional<TableAndCodeKeys::SelectedCode> code = input_.tablesAndCode().selectedCode();
  BlockEditorCoordinator* editor = input_.owner();
  if (!code || !editor) return false;
  if (code->block.text.isEmpty()) {
    KindChanges::convert(*editor, BlockKind::paragraph);
    return true;
  }
  const TextRange saved = input_.selection();
  if (saved.isEmpty()) {
    QTextCursor cursor = view_.textCursor();
    selectByMove(cursor, deletion);
    view_.setTextCursor(cursor);
  }
  const TextRange moved = input_.selection();
  const qsizetype from = std::max(moved.location, code->range.location);
  const qsizetype to = std::min(moved.end(), code->range.end());
  editor->setSelectedRange(saved);
  if (to > from) input_.insertText(QString(), TextRange{from, to - from});
  return true;
}

} // namespace velmora

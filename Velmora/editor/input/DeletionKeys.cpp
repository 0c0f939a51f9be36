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

} // namespace

void DeletionKeys::deleteBackward() {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && view_.structuralSelectionIDs()) {
    BlockActions::trashBlocks(*editor, *view_.structuralSelectionIDs(), false);
    return;
  }
  if (deleteCodeBackward()) return;
  const TextRange selected = input_.selection();
  const DocumentEditorText& text = view_.editorText();
  const TextRange range = !selected.isEmpty()     ? selected
                          : selected.location > 0 ? TextRange{selected.location - 1, 1}
                                                  : TextRange{0, 0};
  if (input_.tablesAndCode().clearTableSelection()) return;
  QTextCursor cursor = view_.textCursor();
  const auto standard = [&] {
    if (cursor.hasSelection())
      cursor.removeSelectedText();
    else
      cursor.deletePreviousChar();
    view_.setTextCursor(cursor);
  };
  if (editor && deletionTouchesDate(text, range)) return input_.labelledBatch(InputLabels::kRemoveDate, standard);
  if (selected.isEmpty() && selected.location > 0) {
    if (deletionInTable(text, selected.location - 1) && !input_.tablesAndCode().cellContentRange(selected.location))
      return;
    if (const std::optional<TextRange> cell = input_.tablesAndCode().cellContentRange(selected.location);
        cell && cell->location == selected.location)
      return;
    const Block* block = input_.currentBlock();
    const std::optional<TextRange> found = block ? editor->range(block->id) : std::nullopt;
    if (block && found && found->location == selected.location) {
      if (block->kind == BlockKind::code) return;
      if (isEmbedded(block->kind)) {
        editor->setSelectedRange({selected.location, 1});
        return;
      }
      if (block->indent > 0) return input_.indentation().insertBacktab();
      if (block->kind != BlockKind::paragraph) return KindChanges::convert(*editor, BlockKind::paragraph);
    }
  }
  standard();
}

void DeletionKeys::deleteForward() {
  BlockEditorCoordinator* editor = input_.owner();
  if (editor && view_.structuralSelectionIDs()) {
    BlockActions::trashBlocks(*editor, *view_.structuralSelectionIDs(), false);
    return;
  }
  if (deleteCodeForward()) return;
  const TextRange selected = input_.selection();
  const DocumentEditorText& text = view_.editorText();
  const TextRange range = !selected.isEmpty()                 ? selected
                          : selected.location < text.length() ? TextRange{selected.location, 1}
                                                              : TextRange{selected.location, 0};
  if (input_.tablesAndCode().clearTableSelection()) return;
  QTextCursor cursor = view_.textCursor();
  const auto standard = [&] {
    if (cursor.hasSelection())
      cursor.removeSelectedText();
    else
      cursor.deleteChar();
    view_.setTextCursor(cursor);
  };
  if (editor && deletionTouchesDate(text, range)) return input_.labelledBatch(InputLabels::kRemoveDate, standard);
  if (selected.isEmpty()) {
    const qsizetype at = selected.location;
    if (at + 1 < text.length() && text.text({at, 1}) == u"\n" && deletionInTable(text, at + 1)) return;
    if (const std::optional<TextRange> cell = input_.tablesAndCode().cellContentRange(at); cell && cell->end() == at)
      return;
    // The caret at the end of a cell's text stands on the cell's line end.
    if (at > 0 && deletionInTable(text, at) && text.text({at, 1}) == u"\n") return;
  }
  standard();
}

void DeletionKeys::deleteByMove(Deletion deletion) {
  if (deleteCodeSelection(deletion)) return;
  QTextCursor cursor = view_.textCursor();
  if (!cursor.hasSelection()) {
    switch (deletion) {
    case Deletion::wordBackward: cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor); break;
    case Deletion::wordForward: cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor); break;
    case Deletion::toLineStart: cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor); break;
    case Deletion::toLineEnd: cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor); break;
    default: break;
    }
  }
  view_.setTextCursor(cursor);
  // The wider selection goes through Backspace's rules (tables, dates).
  if (cursor.hasSelection()) deleteBackward();
}

bool DeletionKeys::deleteCodeBackward() {
  return deleteCodeCharacter(false);
}

bool DeletionKeys::deleteCodeForward() {
  return deleteCodeCharacter(true);
}

// Inside a code block one grapheme goes (its whole cluster); an empty block
// turns into a paragraph and a selection is removed.
bool DeletionKeys::deleteCodeCharacter(bool forward) {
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
    switch (deletion) {
    case Deletion::wordBackward: cursor.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor); break;
    case Deletion::wordForward: cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor); break;
    case Deletion::toLineStart: cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor); break;
    case Deletion::toLineEnd: cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor); break;
    default: break;
    }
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

#include "Velmora/editor/input/TableSpanSelection.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/document/TableParts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <array>
#include <utility>

namespace velmora {

namespace {

// The movement a key that extends the selection makes, if it is one.
std::optional<QTextCursor::MoveOperation> movementOf(const QKeyEvent& event) {
  static constexpr std::array<std::pair<QKeySequence::StandardKey, QTextCursor::MoveOperation>, 12> kMovements{{
      {QKeySequence::SelectNextChar, QTextCursor::Right},
      {QKeySequence::SelectPreviousChar, QTextCursor::Left},
      {QKeySequence::SelectNextWord, QTextCursor::WordRight},
      {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft},
      {QKeySequence::SelectNextLine, QTextCursor::Down},
      {QKeySequence::SelectPreviousLine, QTextCursor::Up},
      {QKeySequence::SelectStartOfLine, QTextCursor::StartOfLine},
      {QKeySequence::SelectEndOfLine, QTextCursor::EndOfLine},
      {QKeySequence::SelectStartOfBlock, QTextCursor::StartOfBlock},
      {QKeySequence::SelectEndOfBlock, QTextCursor::EndOfBlock},
      {QKeySequence::SelectStartOfDocument, QTextCursor::Start},
      {QKeySequence::SelectEndOfDocument, QTextCursor::End},
  }};
  for (const auto& [key, movement] : kMovements)
    if (event.matches(key)) return movement;
  return std::nullopt;
}

} // namespace

std::optional<TextRange> TableSpanSelection::keptAcrossParts() const {
  if (!span_) return std::nullopt;
  const QTextCursor cursor = view_.textCursor();
  if (cursor.hasSelection() || cursor.position() != span_->cursor || view_.selectedTextRange() != span_->range)
    return std::nullopt;
  return span_->range;
}

void TableSpanSelection::selectionChanged() {
  if (selecting_) return;
  if (span_ && !keptAcrossParts()) span_.reset();
  takeWholeTablesCrossed();
}

qsizetype TableSpanSelection::anchor() const {
  if (keptAcrossParts()) return span_->anchor;
  return view_.editorText().textPosition(view_.textCursor().anchor());
}

qsizetype TableSpanSelection::head() const {
  return view_.editorText().textPosition(view_.textCursor().position());
}

std::optional<QString> TableSpanSelection::tableAt(qsizetype at) const {
  const DocumentEditorText& text = view_.editorText();
  if (at < 0 || at > text.length()) return std::nullopt;
  // A position at a cell's end (its "\n") is still the cell's.
  const std::optional<TableCellPosition> cell = input_.tablesAndCode().tableCell(std::min(at, text.length() - 1));
  return cell ? std::optional<QString>(cell->id) : std::nullopt;
}

bool TableSpanSelection::crossesParts(qsizetype from, qsizetype to) const {
  const std::optional<QString> table = tableAt(from);
  if (!table || tableAt(to) != table) return false;
  const DocumentEditorText& text = view_.editorText();
  const QTextDocument* document = view_.document();
  return tablePartHolding(document->findBlock(text.documentPosition(from))) !=
         tablePartHolding(document->findBlock(text.documentPosition(to)));
}

qsizetype TableSpanSelection::textPositionAt(QPoint point) const {
  return view_.editorText().textPosition(view_.cursorForPosition(point).position());
}

void TableSpanSelection::select(qsizetype from, qsizetype to, std::optional<TextRange> exactly) {
  const DocumentEditorText& text = view_.editorText();
  QTextCursor cursor(view_.document());
  if (!crossesParts(from, to)) {
    span_.reset();
    {
      const QScopedValueRollback<bool> selecting(selecting_, true);
      cursor.setPosition(text.documentPosition(from));
      cursor.setPosition(text.documentPosition(to), QTextCursor::KeepAnchor);
      view_.setTextCursor(cursor);
    }
    takeWholeTablesCrossed();
    return;
  }
  // As across the cells of one text table: from the start of the cell it
  // began in to the start of the cell its head is in, or back from the end
  // of the first to the start of the other.
  const TextRange anchorCell = text.paragraphRange(std::min(from, text.length() - 1));
  const TextRange headCell = text.paragraphRange(std::min(to, text.length() - 1));
  const qsizetype anchorEnd = anchorCell.end() - (text.text({anchorCell.end() - 1, 1}) == u"\n" ? 1 : 0);
  const TextRange range = exactly      ? *exactly
                          : from <= to ? TextRange{anchorCell.location, headCell.location - anchorCell.location}
                                       : TextRange{headCell.location, anchorEnd - headCell.location};
  const QScopedValueRollback<bool> selecting(selecting_, true);
  cursor.setPosition(text.documentPosition(to));
  view_.setTextCursor(cursor);
  view_.keepSelectedTextRange(range);
  span_ = Span{from, range, cursor.position()};
  view_.viewport()->update();
  // As any selection of the writing, it is the X primary selection (Qt
  // sees none on the cursor).
  if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard->supportsSelection())
    clipboard->setMimeData(EditorClipboard::deferredCopy(view_), QClipboard::Selection);
}

bool TableSpanSelection::selectAcrossParts(TextRange range) {
  if (range.isEmpty() || !crossesParts(range.location, range.end())) return false;
  select(range.location, range.end(), range);
  return true;
}

bool TableSpanSelection::extendByKey(const QKeyEvent& event) {
  const std::optional<QTextCursor::MoveOperation> movement = movementOf(event);
  if (!movement || input_.hasMarkedText() || !input_.owner()) return false;
  const bool kept = keptAcrossParts().has_value();
  const qsizetype from = anchor();
  if (!kept && !tableAt(from)) return false;
  QTextCursor moved(view_.document());
  moved.setPosition(view_.textCursor().position());
  const QTextCursor before = moved;
  moved.movePosition(*movement);
  const bool vertical = *movement == QTextCursor::Down || *movement == QTextCursor::Up;
  // Sideways onto a joint, as at a row's end in a short table: a selection
  // of one cell goes on into the next part's neighbouring cell when the
  // table has one column; otherwise it stays where it is. Up and down it
  // goes on into the next part, in its column.
  if (!vertical && isJointBetweenParts(moved.block())) {
    const QTextTable* part = tablePartHolding(before.block());
    if (kept || !part || part->columns() > 1) return true;
  }
  if (const std::optional<int> past = positionAcrossJoint(before, moved, vertical)) moved.setPosition(*past);
  const qsizetype to = view_.editorText().textPosition(moved.position());
  if (!kept && !crossesParts(from, to)) return false;
  select(from, to);
  return true;
}

bool TableSpanSelection::extendByPointer(QPoint point) {
  if (!input_.owner()) return false;
  const bool kept = keptAcrossParts().has_value();
  const qsizetype from = anchor();
  const qsizetype to = textPositionAt(point);
  if (!kept && !crossesParts(from, to)) return false;
  select(from, to);
  return true;
}

void TableSpanSelection::pressed(QPoint point) {
  dragAnchor_ = textPositionAt(point);
}

void TableSpanSelection::dragged(QPoint point) {
  if (!dragAnchor_) return;
  const qsizetype to = textPositionAt(point);
  if (keptAcrossParts() || crossesParts(*dragAnchor_, to)) select(*dragAnchor_, to);
}

void TableSpanSelection::released() {
  dragAnchor_.reset();
}

// Qt takes a text table whole into a selection that comes into it from
// outside. A long table is laid out as several text tables, so Qt would take
// only the part entered, and an edit of the selection would leave the
// table's other parts standing without the rows it took. The selection
// takes every part of such a table instead, as it takes a short one.
void TableSpanSelection::takeWholeTablesCrossed() {
  BlockEditorCoordinator* editor = input_.owner();
  QTextCursor cursor = view_.textCursor();
  if (selecting_ || !editor || editor->rendering() || !cursor.hasSelection()) return;
  const DocumentEditorText& text = view_.editorText();
  const qsizetype anchorAt = text.textPosition(cursor.anchor());
  const qsizetype headAt = text.textPosition(cursor.position());
  const qsizetype start = std::min(anchorAt, headAt);
  const qsizetype end = std::max(anchorAt, headAt);
  const std::optional<QString> first = tableAt(start);
  const std::optional<QString> last = tableAt(end - 1);
  // Both ends outside tables, or in one table: nothing to widen.
  if (first == last) return;
  qsizetype from = start;
  qsizetype to = end;
  if (first)
    if (const std::optional<TextRange> table = editor->range(*first)) from = std::min(from, table->location);
  if (last)
    if (const std::optional<TextRange> table = editor->range(*last)) to = std::max(to, table->end());
  to = std::min(to, text.length());
  if (from == start && to == end) return;
  // Right after the table's last cell, where Qt ends a table it takes whole:
  // the editor position after it may be another table's first cell.
  const int toInDocument = to > from ? text.documentPosition(to - 1) + 1 : text.documentPosition(to);
  const QScopedValueRollback<bool> selecting(selecting_, true);
  const bool forward = anchorAt <= headAt;
  cursor.setPosition(forward ? text.documentPosition(from) : toInDocument);
  cursor.setPosition(forward ? toInDocument : text.documentPosition(from), QTextCursor::KeepAnchor);
  view_.setTextCursor(cursor);
}

} // namespace velmora

#pragma once
// Selections that meet a long table. A long table is laid out as several
// text tables ("parts", TableParts.h), and Qt takes a text table whole into
// any selection that reaches into it from outside, so:
// - a selection that reaches into a table from outside it takes every part
//   of the table, as it takes a short table whole;
// - a selection inside one table that crosses a joint between two parts is
//   kept here rather than left to Qt, which would take both parts whole: it
//   runs from the cell where it began to the cell the keys or the pointer
//   took it to, whole cells at both ends (as Qt widens a selection across
//   the cells of one text table). Meanwhile the view's cursor stands at its
//   head, the view keeps the range as its selection (and paints it), and
//   Shift with the movement keys, a Shift+click and a drag go on from its
//   anchor. Any other change of the cursor ends it.
// GUI thread only.

#include "Velmora/editor/document/EditorText.h"

#include <QPoint>

#include <optional>

class QKeyEvent;
class QTextCursor;

namespace velmora {

class BlockTextView;
class EditorInput;

class TableSpanSelection {
public:
  TableSpanSelection(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  // The view's cursor moved: a selection from outside into a table takes
  // the whole table; a kept selection the cursor left ends.
  void selectionChanged();
  // Shift and a movement key: true when the key was taken here (its head
  // crosses a joint of the table its anchor is in, or a kept selection
  // goes on); false leaves it to the platform.
  bool extendByKey(const QKeyEvent& event);
  // The left button pressed with Shift at a point of the viewport: true when
  // taken here. Without Shift, where a drag would begin.
  bool extendByPointer(QPoint point);
  void pressed(QPoint point);
  // The pointer moved with the button down, after the platform's own
  // handling: a drag across a joint becomes a kept selection.
  void dragged(QPoint point);
  void released();
  // Selects `range` exactly (the editor's own, such as a step's selection
  // brought back by undo) when it runs across parts of one table: true when
  // it did.
  bool selectAcrossParts(TextRange range);
  // The kept selection across parts, while it holds (what the view paints).
  std::optional<TextRange> keptAcrossParts() const;

private:
  struct Span {
    qsizetype anchor = 0;
    TextRange range;
    int cursor = 0;
  };
  // The anchor a movement goes on from: the kept one, or the cursor's.
  qsizetype anchor() const;
  qsizetype head() const;
  // Selects from `anchor` to `head`: kept here when they are cells of one
  // table in different parts (whole cells at both ends unless `exactly`
  // says the range), as the view's cursor otherwise.
  void select(qsizetype anchor, qsizetype head, std::optional<TextRange> exactly = std::nullopt);
  bool crossesParts(qsizetype anchor, qsizetype head) const;
  std::optional<QString> tableAt(qsizetype at) const;
  qsizetype textPositionAt(QPoint point) const;
  void takeWholeTablesCrossed();

  EditorInput& input_;
  BlockTextView& view_;
  std::optional<Span> span_;
  std::optional<qsizetype> dragAnchor_;
  bool selecting_ = false;
};

} // namespace velmora

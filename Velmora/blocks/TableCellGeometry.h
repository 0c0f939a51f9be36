#pragma once
// Where every cell of one laid-out table lies: its place in the table, the
// text range of its paragraph and its rectangle, in document coordinates
// (the layout's; the viewport shows them moved by the scroll offset). A
// cell's rectangle is what its background fills: its content grown by its
// padding, as high as its row (Qt has no cell rectangle of its own).
//
// Asking lays the whole document out first, so a table scrolled out of
// sight still answers all of its cells. The answer is kept for that table
// until invalidate(): the overlay controls ask on every pointer movement,
// and the owner invalidates whenever the layout may have moved (a render, a
// change of the text, the page's size, the table layout changing widths, a
// column drag ending). Cells without a laid-out rectangle are left out. An
// id with no range in the text answers nothing and leaves the kept answer
// as it was. GUI thread only.

#include "Velmora/editor/document/EditorText.h"
#include "Velmora/editor/input/EditorInput.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class BlockTextView;

class TableCellGeometry {
public:
  struct Cell {
    TableCellPosition position;
    // The cell's paragraph, line feed included, in editor text positions.
    TextRange range;
    QRectF rect;

    friend bool operator==(const Cell&, const Cell&) = default;
  };

  // In text order (row by row). May lay the document out.
  const std::vector<Cell>& cells(const BlockTextView& editor, const QString& tableID);
  void invalidate() { cachedID_.reset(); }
  // The last answer, whatever table it was for.
  const std::vector<Cell>& last() const { return cells_; }
  const std::optional<QString>& cachedID() const { return cachedID_; }

private:
  std::vector<Cell> cells_;
  std::optional<QString> cachedID_;
  std::vector<Cell> none_;
};

} // namespace velmora

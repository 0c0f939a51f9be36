#pragma once
// Where the text of an editor's document lies, in document coordinates
// (the layout's: y grows downwards, origin at the document's top left), read
// from the document layout's block rectangles and its QTextLine geometry:
// - the rectangle of the line holding a position: the line's own height,
//   without the distance paragraphs add between lines, and the width its
//   text takes;
// - the bounds of a table cell: the cell's content grown by its padding,
//   as high as its row;
// - the selection as it is painted: behind the selected characters only,
//   never across a line's end or a trailing line break, and each table cell
//   the selection touches whole, once.
//
// Positions are document positions. Reading them lays the document out as
// far as needed.

#include <QRectF>

#include <optional>
#include <vector>

class QTextBlock;
class QTextDocument;

namespace velmora {

// Where the lines of a block's layout are placed: their coordinates are
// relative to this point.
QPointF layoutOrigin(const QTextDocument& document, const QTextBlock& block);

// The line holding `position`; none when that block has no laid-out line.
std::optional<QRectF> lineRectAt(const QTextDocument& document, int position);
// The line holding the last character of the block's layout (its last line).
std::optional<QRectF> lastLineRect(const QTextDocument& document, const QTextBlock& block);

// The cell of a table holding `position`, whole; none outside tables.
std::optional<QRectF> tableCellRect(const QTextDocument& document, int position);
// Every cell of the table holding `position`, in row order; empty outside tables.
std::vector<QRectF> tableCellRects(const QTextDocument& document, int position);

// The rectangles that show the selection [start, end) within `visible`.
std::vector<QRectF> selectionRects(const QTextDocument& document, int start, int end, const QRectF& visible);
// The rectangles of the characters [start, end) line by line, in table
// cells too (find matches).
std::vector<QRectF> textRects(const QTextDocument& document, int start, int end);

} // namespace velmora

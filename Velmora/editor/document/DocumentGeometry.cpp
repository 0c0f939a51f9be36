/*
 * Turns document positions into rectangles by asking the document's layout for block rectangles
 * and adding the line geometry of each block's QTextLayout. Line queries go through laidOut, which
 * makes sure there are lines to read, and then shift the line by the block's origin. Cell queries
 * find the table around a position and grow the cell's content by its padding and to its row's
 * height. The selection and match queries walk the blocks from start to end and share
 * appendLineRects for plain text. Nothing is cached here, so a result holds only until the
 * document or its layout changes.
 */
#include "Velmora/editor/document/DocumentGeometry.h"

#include "Velmora/editor/document/DocumentFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

namespace velmora {

namespace {

// Soft breaks within a block are U+2028 in Qt's block text, so testing for the line feed alone
// would miss them.
bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// QTextCursor takes a non-const document; the cast is only for that, since the cursor is placed
// and read but edits nothing. Null outside tables.
QTextTable* tableAt(const QTextDocument& document, int position) {
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  cursor.setPosition(position);
  return cursor.currentTable();
}

// The bounds of what a cell holds: its blocks (and frames).
QRectF cellContent(const QTextDocument& document, const QTextTableCell& cell) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // Stays null when the cell yields neither block nor frame; cellBounds leaves such neighbours
  // out.
  QRectF content;
  for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
    if (const QTextBlock block = it.currentBlock(); block.isValid())
      content = content.isNull() ? layout->blockBoundingRect(block) : content | layout->blockBoundingRect(block);
    else if (QTextFrame* frame = it.currentFrame())
      content = content.isNull() ? layout->frameBoundingRect(frame) : content | layout->frameBoundingRect(frame);
  }
  return content;
}

struct Padding {
  double top = 0, bottom = 0, left = 0, right = 0;
};

// A side set on the cell wins even when it is 0, because the property's presence is tested and not
// its value. With a table padding of 4 and a cell whose top is set to 0, the result is top 0 and 4
// for the other sides.
Padding paddingOf(const QTextTable& table, const QTextTableCell& cell) {
  const QTextTableCellFormat format = cell.format().toTableCellFormat();
  const double fallback = table.format().cellPadding();
  const auto side = [&](int property) {
    return format.hasProperty(property) ? format.doubleProperty(property) : fallback;
  };
  return {side(QTextFormat::TableCellTopPadding), side(QTextFormat::TableCellBottomPadding),
          side(QTextFormat::TableCellLeftPadding), side(QTextFormat::TableCellRightPadding)};
}

QRectF cellBounds(const QTextDocument& document, const QTextTable& table, const QTextTableCell& cell) {
  const QRectF content = cellContent(document, cell);
  const Padding padding = paddingOf(table, cell);
  // Content from 10 to 30 with padding 4 starts as 6 to 34; a neighbour in the same row with
  // content from 10 to 50 and the same padding moves the bottom to 54.
  double top = content.top() - padding.top;
  double bottom = content.bottom() + padding.bottom;
  // A cell is as high as its row: the row's deepest cell decides.
  for (int row = cell.row(); row < cell.row() + cell.rowSpan(); ++row) {
    for (int column = 0; column < table.columns(); ++column) {
      const QTextTableCell other = table.cellAt(row, column);
      // cellAt returns a spanning cell for each grid place it covers, so the cell can meet itself
      // here.
      if (!other.isValid() || other == cell) continue;
      const QRectF otherContent = cellContent(document, other);
      // A null rectangle lies at 0, 0 and would pull the top up to the document's start.
      if (otherContent.isNull()) continue;
      const Padding otherPadding = paddingOf(table, other);
      // Only neighbours beginning in the cell's first row share its top edge, and only those
      // ending in its last row share its bottom edge. For a cell spanning rows 0 and 1, a
      // neighbour in row 1 alone can move the bottom but not the top.
      if (other.row() == cell.row()) top = std::min(top, otherContent.top() - otherPadding.top);
      if (other.row() + other.rowSpan() == cell.row() + cell.rowSpan())
        bottom = std::max(bottom, otherContent.bottom() + otherPadding.bottom);
    }
  }
  return QRectF(content.left() - padding.left, top, content.width() + padding.left + padding.right, bottom - top);
}

QRectF lineRect(const QTextLine& line, QPointF origin) {
  return line.naturalTextRect().translated(origin);
}

// The block's laid-out lines. The layout works lazily: asking for the
// block's rectangle lays it out that far; should the block still have no
// lines (the end of the document may wait for the layout to finish), the
// layout finishes first.
const QTextLayout* laidOut(const QTextDocument& document, const QTextBlock& block) {
  document.documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  if (layout && layout->lineCount() > 0) return layout;
  document.documentLayout()->documentSize();
  layout = block.layout();
  // A non-null result has at least one line, so callers may read the last line without checking
  // the count.
  return layout && layout->lineCount() > 0 ? layout : nullptr;
}

} // namespace

QPointF layoutOrigin(const QTextDocument& document, const QTextBlock& block) {
  return document.documentLayout()->blockBoundingRect(block).topLeft();
}

std::optional<QRectF> lineRectAt(const QTextDocument& document, int position) {
  const QTextBlock block = document.findBlock(position);
  if (!block.isValid()) return std::nullopt;
  const QTextLayout* layout = laidOut(document, block);
  if (!layout) return std::nullopt;
  const QPointF origin = layoutOrigin(document, block);
  // The block's length counts its closing separator, so length - 1 is the place after the last
  // character. In a block at 20 holding 5 characters, position 25 becomes 5, the end of its text.
  const QTextLine line = layout->lineForTextPosition(std::clamp(position - block.position(), 0, block.length() - 1));
  if (!line.isValid()) return lineRect(layout->lineAt(layout->lineCount() - 1), origin);
  return lineRect(line, origin);
}

std::optional<QRectF> lastLineRect(const QTextDocument& document, const QTextBlock& block) {
  if (!block.isValid()) return std::nullopt;
  const QTextLayout* layout = laidOut(document, block);
  if (!layout) return std::nullopt;
  return lineRect(layout->lineAt(layout->lineCount() - 1), layoutOrigin(document, block));
}

std::optional<QRectF> tableCellRect(const QTextDocument& document, int position) {
  const QTextTable* table = tableAt(document, position);
  if (!table) return std::nullopt;
  const QTextTableCell cell = table->cellAt(position);
  if (!cell.isValid()) return std::nullopt;
  // Called for its effect: it lays the document out as far as this block before the cell is
  // measured.
  document.documentLayout()->blockBoundingRect(document.findBlock(position));
  return cellBounds(document, *table, cell);
}

std::vector<QRectF> tableCellRects(const QTextDocument& document, int position) {
  const QTextTable* table = tableAt(document, position);
  if (!table) return {};
  std::vector<QRectF> cells;
  for (int row = 0; row < table->rows(); ++row) {
    for (int column = 0; column < table->columns(); ++column) {
      // A cell at row 0, column 0 that is two columns wide comes back for column 1 as well.
      const QTextTableCell cell = table->cellAt(row, column);
      // A spanning cell counts once, where it begins.
      if (cell.isValid() && cell.row() == row && cell.column() == column)
        cells.push_back(cellBounds(document, *table, cell));
    }
  }
  return cells;
}

namespace {

// The parts of the block's lines that [start, end) covers, trailing line
// breaks left out.
void appendLineRects(std::vector<QRectF>& rects, const QTextBlock& block, const QPointF& origin, int start, int end) {
  // The caller must have asked for the block's rectangle first, as that is what lays out the lines
  // read here.
  const QTextLayout* lines = block.layout();
  if (!lines) return;
  const QString text = block.text();
  // Both ends are relative to the block and may fall outside it; each line clips them. For a block
  // at 100 and the range [90, 108), from is -10 and to is 8: a first line holding 0 to 5 is
  // covered whole, the next one from 5 to 8.
  const int from = start - block.position();
  const int to = end - block.position();
  for (int i = 0; i < lines->lineCount(); ++i) {
    const QTextLine line = lines->lineAt(i);
    const int lineStart = line.textStart();
    int lineEnd = lineStart + line.textLength();
    // A line's trailing breaks are no selected text of it.
    while (lineEnd > lineStart && lineEnd <= text.size() && isLineBreak(text.at(lineEnd - 1))) --lineEnd;
    lineEnd = std::min<int>(lineEnd, static_cast<int>(text.size()));
    const int s = std::max(lineStart, from);
    const int e = std::min(lineEnd, to);
    // Lines outside the range, and lines holding nothing but a break, give no rectangle.
    if (e <= s) continue;
    const double x1 = line.cursorToX(s);
    const double x2 = line.cursorToX(e);
    // In right-to-left text the end lies left of the start, hence the minimum and the absolute
    // width.
    const QRectF rect(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
    rects.push_back(rect.translated(origin));
  }
}

} // namespace

std::vector<QRectF> selectionRects(const QTextDocument& document, int start, int end, const QRectF& visible) {
  std::vector<QRectF> rects;
  if (end <= start) return rects;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // A cell with several paragraphs is met once per block; this set keeps it from being added
  // again.
  QSet<QPair<const QTextTable*, int>> cellsSeen;
  for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
    if (DocumentFormats::isFiller(block.blockFormat())) continue;
    const QRectF bounds = layout->blockBoundingRect(block);
    if (const QTextTable* table = tableAt(document, block.position())) {
      const QTextTableCell cell = table->cellAt(block.position());
      if (!cell.isValid()) continue;
      // The column is always below the column count, so the number is unique within the table: row
      // 2, column 1 of 3 columns gives 7.
      const QPair<const QTextTable*, int> key(table, cell.row() * table->columns() + cell.column());
      if (cellsSeen.contains(key)) continue;
      cellsSeen.insert(key);
      const QRectF whole = cellBounds(document, *table, cell);
      if (whole.intersects(visible)) rects.push_back(whole);
      // Cells must not reach the early break below: they stand side by side, so a block further on
      // in the document can lie higher than this one.
      continue;
    }
    // Blocks of the root frame stand in document order from top to bottom.
    if (bounds.top() > visible.bottom()) break;
    if (bounds.bottom() < visible.top()) continue;
    appendLineRects(rects, block, bounds.topLeft(), start, end);
  }
  return rects;
}

std::vector<QRectF> textRects(const QTextDocument& document, int start, int end) {
  std::vector<QRectF> rects;
  if (end <= start) return rects;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
    if (DocumentFormats::isFiller(block.blockFormat())) continue;
    // Cells get no special case here, so a match inside one is marked by its characters and not by
    // the whole cell.
    appendLineRects(rects, block, layout->blockBoundingRect(block).topLeft(), start, end);
  }
  return rects;
}

} // namespace velmora

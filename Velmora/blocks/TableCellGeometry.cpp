/*
 * Works out the rectangles of a table's cells from the laid-out paragraphs that carry the table's
 * id. A first pass over the table's text range measures each paragraph and widens the extent of
 * its row; a second pass gives each cell its own left edge and width with its row's top and
 * bottom, since a row's height is known only after its last paragraph. The result stays in a
 * member, and callers get a reference to it that a later computation rewrites.
 */
#include "Velmora/blocks/TableCellGeometry.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/TableParts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>
#include <map>

namespace velmora {

namespace {

namespace read = EditorValueReading;

struct Padding {
  double top = 0, bottom = 0, left = 0, right = 0;
};

// A side set on the cell itself wins, even when it is 0; the table's padding stands in only for a
// side that isn't set.
Padding cellPadding(const QTextTable& table, const QTextTableCell& cell) {
  const QTextTableCellFormat format = cell.format().toTableCellFormat();
  const double fallback = table.format().cellPadding();
  const auto side = [&](int property) {
    return format.hasProperty(property) ? format.doubleProperty(property) : fallback;
  };
  return {side(QTextFormat::TableCellTopPadding), side(QTextFormat::TableCellBottomPadding),
          side(QTextFormat::TableCellLeftPadding), side(QTextFormat::TableCellRightPadding)};
}

// A laid-out cell before its row's height is known.
struct PendingCell {
  TableCellGeometry::Cell cell;
  const QTextTable* table = nullptr;
  int row = 0;
  double left = 0, width = 0;
};

} // namespace

const std::vector<TableCellGeometry::Cell>& TableCellGeometry::cells(const BlockTextView& editor,
                                                                     const QString& tableID) {
  const BlockEditorCoordinator* owner = editor.owner();
  const std::optional<TextRange> range = owner ? owner->range(tableID) : std::nullopt;
  if (!range) return none_;
  // Tested after the range, so an id that has left the text gets the empty list even while its
  // cells are kept.
  if (cachedID_ == tableID) return cells_;
  const QTextDocument& document = *const_cast<BlockTextView&>(editor).document();
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // Called for its effect: Qt lays text out lazily, and asking for the size finishes the layout,
  // so paragraphs further down have rectangles too.
  layout->documentSize();
  const DocumentEditorText& text = editor.editorText();

  std::vector<PendingCell> pending;
  std::map<std::pair<const QTextTable*, int>, std::pair<double, double>> rows;
  const int start = text.documentPosition(range->location);
  const int end = text.documentPosition(range->end());
  for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
    const EditorAttributes keys = DocumentFormats::paragraphAttributes(block.blockFormat());
    std::optional<std::int64_t> row = read::integer(keys, EditorKey::tableRow);
    const std::optional<std::int64_t> column = read::integer(keys, EditorKey::tableColumn);
    if (read::string(keys, EditorKey::blockID) != tableID || !row || !column) continue;
    QTextCursor at(block);
    const QTextTable* table = at.currentTable();
    if (!table) continue;
    // The stored row is raised by the part's offset to count through the whole table. laid.row
    // below stays Qt's row within this QTextTable, which is what the extents are keyed by.
    if (const QTextTable* part = tablePartHolding(block)) *row += rowOffsetOf(*part);
    const QTextTableCell cell = table->cellAt(block.position());
    if (!cell.isValid()) continue;
    QRectF content = layout->blockBoundingRect(block);
    if (content.width() <= 0) continue;
    // The row also holds the distance its last line adds below itself.
    const QTextBlockFormat format = block.blockFormat();
    if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight)
      content.setBottom(content.bottom() + format.lineHeight());
    content.setBottom(content.bottom() + format.bottomMargin());
    const Padding padding = cellPadding(*table, cell);
    const qsizetype location = text.textPosition(block.position());
    PendingCell laid;
    laid.cell = {{tableID, static_cast<int>(*row), static_cast<int>(*column)},
                 {location, text.textPosition(block.position() + block.length()) - location},
                 {}};
    laid.table = table;
    laid.row = cell.row();
    laid.left = content.left() - padding.left;
    laid.width = content.width() + padding.left + padding.right;
    // Every paragraph of a row widens the row's extent.
    auto [extent, made] =
        rows.try_emplace({table, cell.row()}, content.top() - padding.top, content.bottom() + padding.bottom);
    // With paddings of 4 and no margins, contents at 100 to 120 and 100 to 140 in one row give the
    // extent 96 to 144, so both cells become 48 high.
    if (!made) {
      extent->second.first = std::min(extent->second.first, content.top() - padding.top);
      extent->second.second = std::max(extent->second.second, content.bottom() + padding.bottom);
    }
    pending.push_back(std::move(laid));
  }

  cells_.clear();
  for (PendingCell& laid : pending) {
    const auto extent = rows.at({laid.table, laid.row});
    laid.cell.rect = QRectF(laid.left, extent.first, laid.width, extent.second - extent.first);
    if (laid.cell.rect.isEmpty()) continue;
    cells_.push_back(std::move(laid.cell));
  }
  // An empty result is kept as well, and isn't computed again until invalidate() or a question
  // about another table.
  cachedID_ = tableID;
  return cells_;
}

} // namespace velmora

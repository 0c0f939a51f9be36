/*
 * Carries out table menu commands and column width changes on the table with a given id. Header
 * and width commands hand TableCommands::changeTable a callback that rewrites the block's style,
 * while row and column commands go to the matching TableCommands function with the cell to go with
 * the result. ColumnDrag edits no table: it works out widths from pointer positions, and its
 * result has the form setWidths takes.
 */
#include "Velmora/blocks/TableEdits.h"

#include "Velmora/blocks/TableWidths.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/input/EditorInput.h"

#include "core/model/SimpleTables.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora::TableEdits {

namespace {

// The table's style (the default when it has none), changed and written back.
template <class Change>
void restyle(Block& table, Change&& change) {
  // Works on a copy, so a table without a style gets a full default one with the change applied.
  SimpleTableStyle style = table.tablePresentation.value_or(SimpleTableStyle{});
  change(style);
  table.tablePresentation = std::move(style);
}

} // namespace

double clampedWidth(double width) {
  // NaN compares false with both limits, so std::clamp would let it through into the stored
  // widths.
  if (std::isnan(width)) return SimpleTableStyle::kMinimumPointWidth;
  return std::clamp(width, SimpleTableStyle::kMinimumPointWidth, SimpleTableStyle::kMaximumPointWidth);
}

// Keeps the total: 100, 200 and 300 become 200 each. The shares are not clamped here.
std::vector<double> distributed(const std::vector<double>& widths) {
  if (widths.empty()) return {};
  const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
  return std::vector<double>(widths.size(), total / static_cast<double>(widths.size()));
}

// Only the given column changes, so the table grows or shrinks with it. A column out of range
// leaves the list as it was.
std::vector<double> adjusted(std::vector<double> widths, int column, double delta) {
  if (column < 0 || column >= std::ssize(widths)) return widths;
  double& width = widths[static_cast<std::size_t>(column)];
  width = clampedWidth(width + delta);
  return widths;
}

void run(BlockTextView& editor, const TableWidths& widths, const QString& id, TableMenuCommand command, int row,
         int column) {
  BlockEditorCoordinator* owner = editor.owner();
  if (!owner) return;
  BlockEditorCoordinator& coordinator = *owner;
  using TableCommands::changeTable;
  const double writing = editor.writingWidth();
  switch (command) {
  case TableMenuCommand::headerRow:
    changeTable(coordinator, id, kToggleHeaderLabel, std::nullopt,
                [](Block& table) { restyle(table, [](SimpleTableStyle& s) { s.headerRow = !s.headerRow; }); });
    return;
  case TableMenuCommand::headerColumn:
    changeTable(coordinator, id, kToggleHeaderLabel, std::nullopt,
                [](Block& table) { restyle(table, [](SimpleTableStyle& s) { s.headerColumn = !s.headerColumn; }); });
    return;
  case TableMenuCommand::distributeColumns:
    // The widths are worked out from the block handed to the callback, not from an earlier copy.
    // The callback holds references to locals, so it must not outlive this call.
    changeTable(coordinator, id, kDistributeColumnsLabel, std::nullopt, [&](Block& table) {
      const std::vector<double> even = distributed(widths.shown(table, writing));
      restyle(table, [&even](SimpleTableStyle& s) { s.setPointWidths(even); });
    });
    return;
  case TableMenuCommand::fitColumns:
    changeTable(coordinator, id, kFitColumnsLabel, std::nullopt, [](Block& table) {
      restyle(table, [](SimpleTableStyle& s) {
        // Both width lists have to go, or the style would still carry stored widths.
        s.columnWidths.reset();
        s.columnPointWidths.reset();
      });
    });
    return;
  case TableMenuCommand::continueBelow:
    // exitTable takes no table or cell, so the selection must be put into this one first.
    TableCommands::selectTableCell(coordinator, id, row, column);
    editor.input().tablesAndCode().exitTable();
    return;
  case TableMenuCommand::blockActions: coordinator.neighbours().showEditorCommands(id, {}); return;
  case TableMenuCommand::insertRowAbove:
    TableCommands::insertTableRow(coordinator, id, row, TableCell{row, column});
    return;
  case TableMenuCommand::insertRowBelow:
    // The index is the place the new row takes: below row 2 it is 3, and the cell names that same
    // new row.
    TableCommands::insertTableRow(coordinator, id, row + 1, TableCell{row + 1, column});
    return;
  case TableMenuCommand::moveRowUp:
    // The cell follows the moved row: from row 2 to row 1, it is in row 1 with the column
    // unchanged.
    TableCommands::moveTableRow(coordinator, id, row, row - 1, TableCell{row - 1, column});
    return;
  case TableMenuCommand::moveRowDown:
    TableCommands::moveTableRow(coordinator, id, row, row + 1, TableCell{row + 1, column});
    return;
  // After the deletion this index belongs to the row that followed, if there was one.
  case TableMenuCommand::deleteRow: TableCommands::deleteTableRow(coordinator, id, row, TableCell{row, 0}); return;
  case TableMenuCommand::insertColumnLeft:
    TableCommands::insertTableColumn(coordinator, id, column, TableCell{row, column});
    return;
  case TableMenuCommand::insertColumnRight:
    TableCommands::insertTableColumn(coordinator, id, column + 1, TableCell{row, column + 1});
    return;
  case TableMenuCommand::moveColumnLeft:
    TableCommands::moveTableColumn(coordinator, id, column, column - 1, TableCell{row, column - 1});
    return;
  case TableMenuCommand::moveColumnRight:
    TableCommands::moveTableColumn(coordinator, id, column, column + 1, TableCell{row, column + 1});
    return;
  case TableMenuCommand::narrowerColumn: adjustWidth(editor, widths, id, column, -kWidthStep); return;
  case TableMenuCommand::widerColumn: adjustWidth(editor, widths, id, column, kWidthStep); return;
  case TableMenuCommand::deleteColumn:
    TableCommands::deleteTableColumn(coordinator, id, column, TableCell{0, column});
    return;
  }
}

void adjustWidth(BlockTextView& editor, const TableWidths& widths, const QString& id, int column, double delta) {
  BlockEditorCoordinator* owner = editor.owner();
  if (!owner) return;
  const double writing = editor.writingWidth();
  TableCommands::changeTable(*owner, id, TableCommands::kResizeColumnLabel, std::nullopt, [&](Block& table) {
    // Returning here matters although adjusted ignores a bad column: going on would still store
    // the shown widths in the style.
    if (column < 0 || column >= tableColumnCount(table)) return;
    // Starts from the widths shown, and the whole list is stored, so the other columns get stored
    // widths too.
    const std::vector<double> changed = adjusted(widths.shown(table, writing), column, delta);
    restyle(table, [&changed](SimpleTableStyle& s) { s.setPointWidths(changed); });
  });
}

// Stores the list as given, without clamping or comparing its length with the column count; the
// caller has to supply fitting widths.
void setWidths(BlockTextView& editor, const QString& id, std::vector<double> widths) {
  BlockEditorCoordinator* owner = editor.owner();
  if (!owner) return;
  TableCommands::changeTable(*owner, id, TableCommands::kResizeColumnLabel, std::nullopt, [&widths](Block& table) {
    restyle(table, [&widths](SimpleTableStyle& s) { s.setPointWidths(widths); });
  });
}

} // namespace velmora::TableEdits

namespace velmora {

// widths_ copies start_ because start has been moved from by then, so start_ must be declared
// before widths_.
ColumnDrag::ColumnDrag(std::vector<double> start, int column, double startX)
    : start_(std::move(start)), widths_(start_), column_(column), startX_(startX) {}

// Each move counts from the starting width, not the last one, so repeated moves and clamping add
// no drift. Within the limits, a 200 wide column pressed at x 500 is 230 at 530 and 210 back at
// 510.
const std::vector<double>& ColumnDrag::moveTo(double x) {
  if (column_ >= 0 && column_ < std::ssize(widths_)) {
    const auto c = static_cast<std::size_t>(column_);
    widths_[c] = TableEdits::clampedWidth(start_[c] + (x - startX_));
  }
  return widths_;
}

// Empty when the widths equal the starting ones exactly, as after dragging out and back. A column
// that began outside the limits counts as changed after any move, since moveTo clamps it.
std::optional<std::vector<double>> ColumnDrag::result() const {
  if (widths_ == start_) return std::nullopt;
  return widths_;
}

} // namespace velmora

/*
 * Builds the menus of a simple table as plain lists of items, one list per axis. Nothing is run or
 * changed here: the row and column positions and the table's size decide only which items are
 * enabled.
 */
#include "Velmora/blocks/TableMenus.h"

#include "core/model/SimpleTables.h"

namespace velmora {

std::vector<TableMenuItem> tableMenu(TableMenuAxis axis, const Block& table, int row, int column) {
  using enum TableMenuCommand;
  // An item without a command counts as a separator, so the default one serves for each gap.
  const TableMenuItem separator;
  const int rows = static_cast<int>(table.cells.size());
  const int columns = tableColumnCount(table);
  switch (axis) {
  case TableMenuAxis::table: {
    const SimpleTableStyle style = table.tablePresentation.value_or(SimpleTableStyle{});
    return {
        {headerRow, u"Header row"_qs, true, style.headerRow},
        {headerColumn, u"Header column"_qs, true, style.headerColumn},
        separator,
        {distributeColumns, u"Distribute columns evenly"_qs},
        {fitColumns, u"Fit columns to content"_qs},
        {continueBelow, u"Continue below table"_qs, true, std::nullopt, QKeySequence(Qt::CTRL | Qt::Key_Return)},
        separator,
        {blockActions, u"Block actions…"_qs},
    };
  }
  case TableMenuAxis::row:
    // In a table of 3 rows, row 0 cannot move up and row 2 cannot move down, as 2 + 1 < 3 is
    // false.
    return {
        {insertRowAbove, u"Insert row above"_qs}, {insertRowBelow, u"Insert row below"_qs},           separator,
        {moveRowUp, u"Move row up"_qs, row != 0}, {moveRowDown, u"Move row down"_qs, row + 1 < rows}, separator,
        {deleteRow, u"Delete row"_qs, rows > 1},
    };
  case TableMenuAxis::column:
    return {
        {insertColumnLeft, u"Insert column left"_qs},
        {insertColumnRight, u"Insert column right"_qs},
        separator,
        {moveColumnLeft, u"Move column left"_qs, column != 0},
        {moveColumnRight, u"Move column right"_qs, column + 1 < columns},
        separator,
        {narrowerColumn, u"Make column narrower"_qs, columns > 1},
        {widerColumn, u"Make column wider"_qs, columns > 1},
        separator,
        {deleteColumn, u"Delete column"_qs, columns > 1},
    };
  }
  // Reached only by a value outside the enum; the menu is then empty.
  return {};
}

} // namespace velmora

/*
 * Checks the table menus as plain data, without an editor: which items each axis offers, in what
 * order, and which are enabled or checked for a given cell. The width arithmetic behind the
 * commands and the column drag is tested here too, as functions from numbers to numbers. Both keep
 * a column between 40 and 2000 points.
 */
#include "Velmora/blocks/TableMenus.h"
#include "Velmora/blocks/TableEdits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

// The cells are all empty, since the menus are judged here by the table's size and style, not by
// its text.
Block grid(int rows, int columns, std::optional<SimpleTableStyle> style = std::nullopt) {
  Block table = Block::make(u"T"_qs, BlockKind::table, QString());
  table.cells.edit().assign(static_cast<std::size_t>(rows), std::vector<QString>(static_cast<std::size_t>(columns)));
  table.tablePresentation = std::move(style);
  return table;
}

// Separators are left out, as they have no title to compare and would otherwise turn up among the
// items.
QStringList titles(const std::vector<TableMenuItem>& items, bool enabled) {
  QStringList found;
  for (const TableMenuItem& item : items)
    if (!item.separator() && item.enabled == enabled) found << item.title;
  return found;
}

TEST(TableMenus, EnablingFollowsTheCellAndTheTableAsOpened) {
  struct Case {
    const char* name;
    TableMenuAxis axis;
    int rows, columns, row, column;
    QStringList disabled;
  };
  // A move is disabled at the edge it would cross, so a lone row or column can move neither way.
  // It can't be deleted either, and a lone column can't be resized. The table menu keeps
  // everything enabled even for a single cell.
  const std::vector<Case> cases = {
      {"first row", TableMenuAxis::row, 3, 2, 0, 0, {u"Move row up"_qs}},
      {"middle row", TableMenuAxis::row, 3, 2, 1, 0, {}},
      {"last row", TableMenuAxis::row, 3, 2, 2, 1, {u"Move row down"_qs}},
      {"only row", TableMenuAxis::row, 1, 2, 0, 0, {u"Move row up"_qs, u"Move row down"_qs, u"Delete row"_qs}},
      {"first column", TableMenuAxis::column, 2, 3, 0, 0, {u"Move column left"_qs}},
      {"last column", TableMenuAxis::column, 2, 3, 1, 2, {u"Move column right"_qs}},
      {"only column",
       TableMenuAxis::column,
       2,
       1,
       0,
       0,
       {u"Move column left"_qs, u"Move column right"_qs, u"Make column narrower"_qs, u"Make column wider"_qs,
        u"Delete column"_qs}},
      {"table", TableMenuAxis::table, 1, 1, 0, 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titles(tableMenu(c.axis, grid(c.rows, c.columns), c.row, c.column), false), c.disabled) << c.name;
}

// Items that are disabled keep their place: "Move column left" is listed although the cell is in
// the first column.
TEST(TableMenus, ItemsStandInTheirGroups) {
  QStringList shown;
  for (const TableMenuItem& item : tableMenu(TableMenuAxis::column, grid(2, 2), 0, 0))
    shown << (item.separator() ? u"-"_qs : item.title);
  EXPECT_EQ(shown, (QStringList{u"Insert column left"_qs, u"Insert column right"_qs, u"-"_qs, u"Move column left"_qs,
                                u"Move column right"_qs, u"-"_qs, u"Make column narrower"_qs, u"Make column wider"_qs,
                                u"-"_qs, u"Delete column"_qs}));
}

TEST(TableMenus, HeaderChecksFollowTheStyleAndOnlyContinueHasAShortcut) {
  // Without a stored style the checks show the default, header row on and header column off. The
  // styled table below reverses both, so neither check can be a constant.
  const std::vector<TableMenuItem> plain = tableMenu(TableMenuAxis::table, grid(2, 2), 0, 0);
  EXPECT_EQ(plain[0].title, u"Header row");
  EXPECT_EQ(plain[0].checked, true);
  EXPECT_EQ(plain[1].checked, false);
  SimpleTableStyle columnsOnly;
  columnsOnly.headerRow = false;
  columnsOnly.headerColumn = true;
  const std::vector<TableMenuItem> styled = tableMenu(TableMenuAxis::table, grid(2, 2, columnsOnly), 0, 0);
  EXPECT_EQ(styled[0].checked, false);
  EXPECT_EQ(styled[1].checked, true);
  for (TableMenuAxis axis : {TableMenuAxis::table, TableMenuAxis::row, TableMenuAxis::column}) {
    for (const TableMenuItem& item : tableMenu(axis, grid(2, 2), 0, 0)) {
      if (item.command == TableMenuCommand::continueBelow)
        EXPECT_EQ(item.shortcut, QKeySequence(Qt::CTRL | Qt::Key_Return));
      else
        EXPECT_TRUE(item.shortcut.isEmpty()) << item.title.toStdString();
    }
  }
}

// 1990 + 32 is cut to 2000 and 50 - 32 is raised to 40, while the other columns stay as they were.
// A column index past the end changes nothing. NaN has no order, so it needs an answer of its own
// and gets the lower bound.
TEST(TableEdits, WidthsStayWithinFortyAndTwoThousand) {
  EXPECT_EQ(TableEdits::adjusted({100, 1990, 50}, 1, 32), (std::vector<double>{100, 2000, 50}));
  EXPECT_EQ(TableEdits::adjusted({100, 1990, 50}, 2, -32), (std::vector<double>{100, 1990, 40}));
  EXPECT_EQ(TableEdits::adjusted({100, 200}, 5, 32), (std::vector<double>{100, 200}));
  EXPECT_EQ(TableEdits::clampedWidth(std::nan("")), 40);
  EXPECT_EQ(TableEdits::clampedWidth(-HUGE_VAL), 40);
  EXPECT_EQ(TableEdits::clampedWidth(1e12), 2000);
  EXPECT_EQ(TableEdits::distributed({100, 200, 300}), (std::vector<double>{200, 200, 200}));
}

// The width is the starting width plus the pointer's distance from where the drag began: 200 +
// (530 - 500) = 230. It is worked out from the start on each move, so overshooting a bound leaves
// nothing behind and returning to 500 gives 200 again.
TEST(ColumnDrag, ColumnFollowsThePointerWithinItsBounds) {
  ColumnDrag drag({100, 200, 300}, 1, 500);
  EXPECT_EQ(drag.moveTo(530), (std::vector<double>{100, 230, 300}));
  EXPECT_EQ(drag.result(), (std::vector<double>{100, 230, 300}));
  EXPECT_EQ(drag.moveTo(-5000)[1], 40);
  EXPECT_EQ(drag.moveTo(50'000)[1], 2000);
  // Back where it began: nothing to store.
  drag.moveTo(500);
  // An empty result tells a drag that ended where it started from one that changed a width.
  EXPECT_EQ(drag.result(), std::nullopt);
}

} // namespace
} // namespace velmora

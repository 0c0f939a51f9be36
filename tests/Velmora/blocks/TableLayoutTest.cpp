/*
 * Checks how TableLayout turns a table and an available width into column widths, and how
 * TableTextMeasure supplies the text widths it needs. Stored point widths come first, then stored
 * fractions, then measured text, and only measured columns stretch to fill the space. The layout
 * tests pass in a fixed width per character so that expected numbers can be worked out by hand;
 * the measure tests use the real one and compare its results with each other, never with fixed
 * numbers.
 */
#include "Velmora/blocks/TableLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace velmora {
namespace {

// Ten points per character of the text: the rules, not the font, are
// under test here.
double tenPerCharacter(const QString& cell) {
  return 10.0 * static_cast<double>(cell.size());
}

Block tableOf(std::vector<std::vector<QString>> cells, std::optional<SimpleTableStyle> style = std::nullopt) {
  Block table = Block::make(u"T"_qs, BlockKind::table, QString());
  table.cells = std::move(cells);
  table.tablePresentation = std::move(style);
  return table;
}

// setPointWidths also stores each column's fraction of the total, which is what remains to fall
// back on when the points can't be used.
SimpleTableStyle pointStyle(std::vector<double> points) {
  SimpleTableStyle style;
  style.setPointWidths(std::move(points));
  return style;
}

// Sets the fractions alone and leaves the point widths empty, since usable points would be taken
// first.
SimpleTableStyle fractionStyle(std::vector<double> fractions) {
  SimpleTableStyle style;
  style.columnWidths = std::move(fractions);
  return style;
}

std::vector<double> widthsOf(const Block& table, double available) {
  return TableLayout::widths(table, available, tenPerCharacter);
}

// The widths add up to 2940 against 300 available and are neither shrunk nor scaled. 40 and 2000
// are the outermost widths that TableEdits allows.
TEST(TableLayout, StoredPointWidthsWinWhateverTheAvailableWidth) {
  const Block table = tableOf({{u"a"_qs, u"b"_qs, u"c"_qs}}, pointStyle({900, 40, 2000}));
  EXPECT_EQ(widthsOf(table, 300), (std::vector<double>{900, 40, 2000}));
}

TEST(TableLayout, UnusablePointWidthsFallBackToFractionsElseMeasuring) {
  // One width under 40: the fractions stored beside the points serve.
  const std::vector<double> fractions = widthsOf(tableOf({{u"a"_qs, u"b"_qs}}, pointStyle({100, 39})), 1000);
  ASSERT_EQ(fractions.size(), 2u);
  EXPECT_NEAR(fractions[0], 1000 * 100.0 / 139, 1e-9);
  EXPECT_NEAR(fractions[1], 1000 * 39.0 / 139, 1e-9);
  // Three widths for two columns. The field is set directly because setPointWidths would store
  // fractions as well, and the measuring path would not be reached.
  SimpleTableStyle wrongCount;
  wrongCount.columnPointWidths = std::vector<double>{100, 100, 100};
  // No fractions: measured ("a" is 10 + 32 = 42, at least 56), then stretched.
  EXPECT_EQ(widthsOf(tableOf({{u"a"_qs, u"b"_qs}}, wrongCount), 1000), (std::vector<double>{500, 500}));
}

// The fractions need not add up to one: each is divided by their sum, here 10. Raising the three
// narrow columns to 80 takes nothing from the wide one, so the result, 598.4, exceeds the share of
// 512.
TEST(TableLayout, FractionsShareAtLeast128PerColumnWithAnEightyPointFloor) {
  const Block table = tableOf({{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}}, fractionStyle({1, 1, 1, 7}));
  // 300 available for 4 columns: the share is 512; a tenth of it is 51.2.
  EXPECT_EQ(widthsOf(table, 300), (std::vector<double>{80, 80, 80, 0.7 * 512}));
  // Fractions are not stretched or scaled beyond the share.
  const std::vector<double> wide = widthsOf(table, 1000);
  EXPECT_DOUBLE_EQ(wide[3], 700);
  EXPECT_DOUBLE_EQ(wide[0], 100);
}

TEST(TableLayout, MeasuredColumnsTakeTheirMinimumAndCap) {
  struct Case {
    const char* name;
    std::vector<std::vector<QString>> cells;
    std::vector<double> widths;
  };
  // A measured column is its widest cell plus 32: 15 characters give 150 + 32 = 182. The minimum
  // is 56, or 128 once a cell in the column has four characters, so "abcd" at 72 becomes 128. A
  // table without rows still gets one column.
  const std::vector<Case> cases = {
      {"three characters or fewer", {{u"abc"_qs, u""_qs}, {u"x"_qs}}, {62, 56}},
      {"one of four raises the minimum", {{u"ab"_qs}, {u"abcd"_qs}}, {128}},
      {"natural width", {{u"abcdefghijklmno"_qs}}, {182}},
      {"capped at 300", {{QString(10'000, u'w')}}, {300}},
      {"no rows", {}, {56}},
      {"short rows count as empty cells", {{u"abcdefghijklmno"_qs, u"abcdefghijklmnopqrst"_qs}, {u"x"_qs}}, {182, 232}},
  };
  // Nothing is available, so no stretching hides the minimum and the cap.
  for (const Case& c : cases) EXPECT_EQ(widthsOf(tableOf(c.cells), 0), c.widths) << c.name;
}

// The long cell is in row 201 and would give 200 + 32 = 232 if it counted. The rows before it need
// 52 and take the minimum of 56.
TEST(TableLayout, RowsPastTwoHundredDoNotCount) {
  std::vector<std::vector<QString>> cells(200, {u"ab"_qs});
  cells.push_back({QString(20, u'w')});
  EXPECT_EQ(widthsOf(tableOf(cells), 0), (std::vector<double>{56}));
}

// The natural widths 182 and 56 add up to 238, so 476 doubles both and keeps their ratio. With 100
// available they stay as they are.
TEST(TableLayout, MeasuredWidthsStretchToFillButNeverShrink) {
  const Block table = tableOf({{u"abcdefghijklmno"_qs, u"ab"_qs}});
  const std::vector<double> filled = widthsOf(table, 476);
  EXPECT_DOUBLE_EQ(std::accumulate(filled.begin(), filled.end(), 0.0), 476);
  EXPECT_DOUBLE_EQ(filled[0] / filled[1], 182.0 / 56.0);
  EXPECT_EQ(widthsOf(table, 100), (std::vector<double>{182, 56}));
}

// Each of these would spoil the stretch factor, so the column keeps its minimum, just as with no
// width available.
TEST(TableLayout, UnusableAvailableWidthCountsAsNothing) {
  const Block table = tableOf({{u"ab"_qs}});
  for (double available : std::vector<double>{std::nan(""), -50.0, -HUGE_VAL, HUGE_VAL})
    EXPECT_EQ(widthsOf(table, available), (std::vector<double>{56})) << available;
}

TEST(TableTextMeasure, ACellIsAsWideAsItsWidestLineAndIsMeasuredOnce) {
  TableTextMeasure measure;
  const double line = measure.cellWidth(u"a rather long line"_qs);
  EXPECT_GT(line, measure.cellWidth(u"short"_qs));
  // Both the newline and the Unicode line separator end a line. The longest line stands in the
  // middle, so measuring only the first or last would fail.
  EXPECT_DOUBLE_EQ(measure.cellWidth(u"short\na rather long line\u2028mid"_qs), line);
  EXPECT_DOUBLE_EQ(measure.cellWidth(QString()), 0);
  const int measured = measure.measuredCells();
  // Measured above already, so the text is answered from memory and the count stays put.
  measure.cellWidth(u"short"_qs);
  EXPECT_EQ(measure.measuredCells(), measured);
}

TEST(TableTextMeasure, OnlyTheFirst512CharactersCount) {
  TableTextMeasure measure;
  EXPECT_DOUBLE_EQ(measure.cellWidth(QString(512, u'm') + QString(400, u'm')), measure.cellWidth(QString(512, u'm')));
}

TEST(TableTextMeasure, RememberedWidthsGiveTheSameColumnsAsAFreshMeasure) {
  std::vector<std::vector<QString>> cells;
  for (int r = 0; r < 30; ++r) cells.push_back({QString::number(r * 37), u"cell %1 of a column"_qs.arg(r), u"x"_qs});
  Block table = tableOf(cells);
  TableTextMeasure remembered;
  TableLayout::widths(table, 700, remembered.function());
  // One keystroke in one cell: one new measure, same result as from nothing.
  table.cells[7][1] += u"y"_qs;
  const int before = remembered.measuredCells();
  const std::vector<double> kept = TableLayout::widths(table, 700, remembered.function());
  EXPECT_EQ(remembered.measuredCells(), before + 1);
  TableTextMeasure fresh;
  EXPECT_EQ(kept, TableLayout::widths(table, 700, fresh.function()));
}

} // namespace
} // namespace velmora

// HTML tables to simple-table blocks: cells, header flags, merged cells and
// column widths.
#include "core/interchange/HtmlReader.h"

#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Rows = std::vector<std::vector<QString>>;

// Returns the first table block. No value means either that the read failed or that it produced no
// table. The adaptations are replaced, not added to, and are filled in before the search, so a
// caller gets them even when no table is found; a failed read leaves them untouched.
std::optional<Block> readTable(const QString& html, std::set<QString>* adaptations = nullptr) {
  const std::optional<ClipboardDocument> document = readHTML(html);
  if (!document) return std::nullopt;
  if (adaptations) *adaptations = document->adaptations;
  for (const Block& block : document->blocks)
    if (block.kind == BlockKind::table) return block;
  return std::nullopt;
}

// The first row is a header when all its cells are th. The first column is one when every row
// starts with th, but a single row is not enough: one row of two th cells sets only the row flag.
// The third case fails the column test because its second row starts with td.
TEST(HtmlTableReader, HeaderFlags) {
  struct Case {
    QString html;
    bool headerRow;
    bool headerColumn;
  };
  const Case cases[] = {
      {"<table><tr><th>a</th><th>b</th></tr></table>", true, false},
      {"<table><tr><th>a</th><th>b</th></tr><tr><th>c</th><td>d</td></tr><tr><th>e</th><td>f</td></tr></table>", true,
       true},
      {"<table><tr><th>a</th><th>b</th></tr><tr><td>c</td><th>d</th></tr></table>", true, false},
      {"<table><tr><th>a</th><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>", false, true},
      {"<table><tr><td>a</td></tr></table>", false, false},
  };
  for (const Case& c : cases) {
    const std::optional<Block> table = readTable(c.html);
    ASSERT_TRUE(table) << c.html.toStdString();
    // The presentation must be there even when both flags are false, as in the last case.
    ASSERT_TRUE(table->tablePresentation);
    EXPECT_EQ(table->tablePresentation->headerRow, c.headerRow) << c.html.toStdString();
    EXPECT_EQ(table->tablePresentation->headerColumn, c.headerColumn) << c.html.toStdString();
  }
}

// A cell spanning two columns keeps its text in the first and leaves an empty cell in the second,
// so "a" becomes {"a", ""}. The marks must have the same shape as the cells, filler included.
TEST(HtmlTableReader, MergedCellsShiftAndRowsArePadded) {
  std::set<QString> adaptations;
  const std::optional<Block> table =
      readTable("<table><tr><td colspan=2>a</td></tr><tr><td>b</td><td>c</td></tr></table>", &adaptations);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->cells, (Rows{{"a", ""}, {"b", "c"}}));
  ASSERT_TRUE(table->cellMarks);
  EXPECT_EQ(table->cellMarks->size(), 2u);
  EXPECT_EQ((*table->cellMarks)[0].size(), 2u);
  EXPECT_TRUE(adaptations.contains(Adaptations::mergedCells.toString()));

  // This call replaces the set, so the check below cannot pass on the first table's result. A
  // rowspan of 1 merges nothing, yet the attribute alone is reported.
  readTable("<table><tr><td rowspan=1>a</td></tr></table>", &adaptations);
  EXPECT_TRUE(adaptations.contains(Adaptations::mergedCells.toString()));
}

// A cell holds one run of text. White space at its edges goes before marks are placed, so the bold
// starts at 0; a division inside it turns into line separators on both sides; a nested table is
// flattened with nothing between its cells, so "in" and "ner" read as "inner".
TEST(HtmlTableReader, CellsAreInlineTextWithMarks) {
  const std::optional<Block> table = readTable(
      "<table><tr><td>  <b>x</b>  </td><td>a<div>b</div>c</td><td><table><tr><td>in</td><td>ner</td></tr></table>"
      "</td></tr></table>");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->cells, (Rows{{"x", QStringLiteral("a\u2028b\u2028c"), "inner"}}));
  EXPECT_EQ((*table->cellMarks)[0][0], testing::marksOf({{.start = 0, .length = 1, .bold = true}}));
}

// A hidden cell still counts as a cell, and a caption adds no block of its own, so the last two
// inputs give one block each.
TEST(HtmlTableReader, TablesWithoutCellsVanish) {
  for (const char* html : {"<table></table>", "<table><tr></tr><tr><td hidden></td></tr></table>",
                           "<table><caption>c</caption><tr><td>a</td></tr></table>"}) {
    const std::optional<ClipboardDocument> document = readHTML(QString(html));
    ASSERT_TRUE(document);
    // A row with one empty cell is still a row; a row of none is no row.
    const std::size_t expected = QString(html).contains("td") ? 1 : 0;
    EXPECT_EQ(document->blocks.size(), expected) << html;
  }
}

TEST(HtmlTableReader, ColumnWidths) {
  struct Case {
    const char* name;
    QString columns; // col elements or a first row
    // For pixel widths these are shares of the total: 120px and 90pt, which is also 120px, give
    // 0.5 each. Percentages are kept as written, 30 and 70, so the values need not add up to 1.
    std::optional<std::vector<double>> fractions;
    // Widths in CSS pixels, present only if every column has an absolute width.
    std::optional<std::vector<double>> points;
  };
  // One column that cannot be read or has another unit discards the widths of all. Absolute widths
  // are first held between 40 and 2000: 10 and 3000 become 40 and 2000, and the shares are then
  // taken of 2040. An upper-case unit is refused in the width attribute but accepted in a style.
  // In a style max-width is not width, and the last width counts: 150 against 50 gives 0.75 and
  // 0.25.
  const Case cases[] = {
      {"PixelsAndPoints", "<col style='width:120px'><col style='width:90pt'>", std::vector<double>{0.5, 0.5},
       std::vector<double>{120, 120}},
      {"Percentages", "<col style='width: 30%'><col width='70%'>", std::vector<double>{30, 70}, std::nullopt},
      {"MixedUnits", "<col style='width:30%'><col style='width:200px'>", std::nullopt, std::nullopt},
      {"Clamped", "<col width='10px'><col width='3000'>", std::vector<double>{40.0 / 2040, 2000.0 / 2040},
       std::vector<double>{40, 2000}},
      {"UpperCaseUnitInAttribute", "<col width='100PX'><col width='100px'>", std::nullopt, std::nullopt},
      {"LastWidthDeclarationWins", "<col style='max-width:10px;width:50px;width:150px'><col style='WIDTH:50PX'>",
       std::vector<double>{0.75, 0.25}, std::vector<double>{150, 50}},
  };
  for (const Case& c : cases) {
    const std::optional<Block> table =
        readTable("<table><colgroup>" + c.columns + "</colgroup><tr><td>a</td><td>b</td></tr></table>");
    ASSERT_TRUE(table && table->tablePresentation) << c.name;
    EXPECT_EQ(table->tablePresentation->columnWidths, c.fractions) << c.name;
    EXPECT_EQ(table->tablePresentation->columnPointWidths, c.points) << c.name;
  }
}

// Two col elements cannot describe three columns, so the widths come from the cells of the first
// row instead.
TEST(HtmlTableReader, WidthsFallBackToTheFirstRow) {
  const QString cols = "<col width='100'><col width='100'>";
  const std::optional<Block> fromCells = readTable(
      "<table>" + cols + "<tr><td width='50'>a</td><td style='width:150px'>b</td><td width='200'>c</td></tr></table>");
  ASSERT_TRUE(fromCells);
  EXPECT_EQ(fromCells->tablePresentation->columnPointWidths, (std::vector<double>{50, 150, 200}));

  // The middle cell has no width, so the row cannot supply them either. Nothing is pieced together
  // from the col elements and the cells.
  const std::optional<Block> partial =
      readTable("<table>" + cols + "<tr><td width='50'>a</td><td>b</td><td width='200'>c</td></tr></table>");
  ASSERT_TRUE(partial);
  EXPECT_FALSE(partial->tablePresentation->columnWidths);
  EXPECT_FALSE(partial->tablePresentation->columnPointWidths);
}

} // namespace
} // namespace velmora

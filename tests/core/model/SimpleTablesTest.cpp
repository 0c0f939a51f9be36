/*
 * Exercises the in-place editing of table blocks and the conversion between cell rows and
 * tab-separated text. The editing tests build small, often ragged tables, run an edit and compare
 * the cells, marks and presentation that must stay aligned. The text tests check reading on its
 * own first, then feed written text back into it.
 */
#include "core/model/SimpleTables.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

using Marks = std::vector<std::vector<std::vector<TextMark>>>;
using Widths = std::vector<double>;

Block table(TableRows cells) {
  return Block::make("t", BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

TextMark bold(qsizetype start) {
  TextMark mark;
  mark.start = start;
  mark.length = 1;
  mark.bold = true;
  return mark;
}

TEST(SimpleTables, ColumnCountAndNormalising) {
  // The count never drops below one here, even without rows or cells; otherwise the widest row
  // decides, wherever it stands.
  EXPECT_EQ(tableColumnCount(table({})), 1);
  EXPECT_EQ(tableColumnCount(table({{}, {}})), 1);
  EXPECT_EQ(tableColumnCount(table({{"a", "b"}, {"1", "2", "3", "4", "5"}})), 5);

  Block empty = table({});
  normalizeTable(empty);
  EXPECT_EQ(empty.cells, (TableRows{{""}}));

  Block ragged = table({{"a"}, {"b", "c", "d"}});
  // The marks have three rows against two rows of cells. Normalising pads the marks to three
  // columns and drops the surplus row holding bold(1).
  ragged.cellMarks = Marks{{{bold(0)}}, {}, {{bold(1)}}};
  ragged.tablePresentation = SimpleTableStyle{false, true, std::nullopt, std::nullopt};
  const SimpleTableStyle style = *ragged.tablePresentation;
  normalizeTable(ragged);
  EXPECT_EQ(ragged.cells, (TableRows{{"a", "", ""}, {"b", "c", "d"}}));
  EXPECT_EQ(ragged.cellMarks, (Marks{{{bold(0)}, {}, {}}, {{}, {}, {}}}));
  EXPECT_EQ(ragged.tablePresentation, style);
}

TEST(SimpleTables, RefusedEditsChangeNothing) {
  const Block single = table({{"only"}});
  // An edit that normalised before checking its index would pad the short first row, and the
  // comparison below would show it.
  Block ragged = table({{"a"}, {"b", "c"}});
  ragged.cellMarks = Marks{};
  // The cells stay the same, so the kind alone must stop the edits.
  Block paragraph = ragged;
  paragraph.kind = BlockKind::paragraph;
  struct Case {
    const char* name;
    Block block;
    std::function<void(Block&)> edit;
  };
  // The ragged table has two rows and two columns, so index 2 is out of range for removing and
  // moving. Inserting a column is tried at 3 because 2 is a valid place to append.
  const Case cases[] = {
      {"remove the only row", single, [](Block& b) { removeTableRow(b, 0); }},
      {"remove the only column", single, [](Block& b) { removeTableColumn(b, 0); }},
      {"insert a row above the count", ragged, [](Block& b) { insertTableRow(b, 3); }},
      {"insert a row at a negative index", ragged, [](Block& b) { insertTableRow(b, -1); }},
      {"remove a row out of range", ragged, [](Block& b) { removeTableRow(b, 2); }},
      {"move a row onto itself", ragged, [](Block& b) { moveTableRow(b, 1, 1); }},
      {"move a row out of range", ragged, [](Block& b) { moveTableRow(b, 0, 2); }},
      {"insert a column beyond the end", ragged, [](Block& b) { insertTableColumn(b, 3); }},
      {"move a column onto itself", ragged, [](Block& b) { moveTableColumn(b, 1, 1); }},
      {"remove a column out of range", ragged, [](Block& b) { removeTableColumn(b, 2); }},
      {"not a table", paragraph,
       [](Block& b) {
         normalizeTable(b);
         insertTableRow(b, 0);
         insertTableColumn(b, 0);
       }},
  };
  for (const Case& c : cases) {
    Block edited = c.block;
    c.edit(edited);
    EXPECT_EQ(edited, c.block) << c.name;
  }
}

TEST(SimpleTables, RowEditsKeepMarksInStep) {
  Block block = table({{"a"}, {"b", "c"}});
  block.cellMarks = Marks{{{bold(0)}}, {{}, {bold(0)}}};
  // An accepted insert also evens out the table: the short first row gains an empty cell, and the
  // marks grow to the same shape.
  insertTableRow(block, 1);
  EXPECT_EQ(block.cells, (TableRows{{"a", ""}, {"", ""}, {"b", "c"}}));
  EXPECT_EQ(block.cellMarks, (Marks{{{bold(0)}, {}}, {{}, {}}, {{}, {bold(0)}}}));
  // Row edits leave a missing presentation missing, whereas column edits create one.
  EXPECT_FALSE(block.tablePresentation);

  // The target is the row's final index: "a" goes from first to last, and the other two rows move
  // up with their marks.
  moveTableRow(block, 0, 2);
  EXPECT_EQ(block.cells, (TableRows{{"", ""}, {"b", "c"}, {"a", ""}}));
  EXPECT_EQ(block.cellMarks, (Marks{{{}, {}}, {{}, {bold(0)}}, {{bold(0)}, {}}}));

  removeTableRow(block, 1);
  EXPECT_EQ(block.cells, (TableRows{{"", ""}, {"a", ""}}));
  EXPECT_EQ(block.cellMarks, (Marks{{{}, {}}, {{bold(0)}, {}}}));
}

TEST(SimpleTables, ColumnEditsKeepWidthsInStep) {
  struct Case {
    const char* name;
    std::optional<SimpleTableStyle> style;
    std::function<void(Block&)> edit;
    TableRows cells;
    SimpleTableStyle expected;
  };
  // A column inserted into usable points gets 160, so the total is 460 and the fractions are
  // recomputed from the new points. Moving column 0 to 1 swaps the points to 200 and 100, giving
  // two thirds and one third.
  const SimpleTableStyle points{false, true, std::nullopt, Widths{100, 200}};
  const SimpleTableStyle threePoints{true, false, std::nullopt, Widths{100, 200, 300}};
  // The 39 is below the usable minimum, so inserting works on the fractions: 1 and 3 become 0.25
  // and 0.75, and the new column gets 0.5. The sum may exceed one, and the unusable points stay as
  // they were.
  const SimpleTableStyle unusable{true, false, Widths{1, 3}, Widths{39, 200}};
  const Case cases[] = {
      {"insert without a presentation",
       std::nullopt,
       [](Block& b) { insertTableColumn(b, 1); },
       {{"a", "", "b"}, {"c", "", ""}},
       {true, false, Widths{0.5, 0.5, 0.5}, std::nullopt}},
      {"insert before point widths",
       points,
       [](Block& b) { insertTableColumn(b, 0); },
       {{"", "a", "b"}, {"", "c", ""}},
       {false, true, Widths{160.0 / 460, 100.0 / 460, 200.0 / 460}, Widths{160, 100, 200}}},
      {"insert with unusable points",
       unusable,
       [](Block& b) { insertTableColumn(b, 2); },
       {{"a", "b", ""}, {"c", "", ""}},
       {true, false, Widths{0.25, 0.75, 0.5}, Widths{39, 200}}},
      {"remove without a presentation",
       std::nullopt,
       [](Block& b) { removeTableColumn(b, 0); },
       {{"b"}, {""}},
       {true, false, Widths{0.5}, std::nullopt}},
      {"move point widths",
       points,
       [](Block& b) { moveTableColumn(b, 0, 1); },
       {{"b", "a"}, {"", "c"}},
       {false, true, Widths{2.0 / 3, 1.0 / 3}, Widths{200, 100}}},
  };
  for (const Case& c : cases) {
    // The second row is one cell short, so each case also shows that a column edit pads rows
    // before changing them.
    Block block = table({{"a", "b"}, {"c"}});
    block.tablePresentation = c.style;
    c.edit(block);
    EXPECT_EQ(block.cells, c.cells) << c.name;
    EXPECT_EQ(block.tablePresentation, c.expected) << c.name;
  }

  Block three = table({{"a", "b", "c"}});
  three.tablePresentation = threePoints;
  three.cellMarks = Marks{{{}, {bold(0)}, {}}};
  // Removing the middle column takes its bold mark along. Points 100 and 300 remain, a total of
  // 400, hence 0.25 and 0.75.
  removeTableColumn(three, 1);
  EXPECT_EQ(three.cells, (TableRows{{"a", "c"}}));
  EXPECT_EQ(three.cellMarks, (Marks{{{}, {}}}));
  EXPECT_EQ(three.tablePresentation, (SimpleTableStyle{true, false, Widths{0.25, 0.75}, Widths{100, 300}}));
}

TEST(SimpleTableText, Reading) {
  struct Case {
    const char* name;
    QString text;
    TableRows rows;
  };
  // U+2028 stands for a line break inside a cell, keeping it distinct from the line feeds that
  // separate rows.
  const QString ls = QStringLiteral("\u2028");
  // A final line break ends the last row without adding another, but a final tab does add an empty
  // cell. A quote is special only at the start of a cell, and once the quoted part has closed,
  // later quotes are plain text. Rows keep their own lengths.
  const Case cases[] = {
      {"CR LF rows", "a\tb\r\nc\td", {{"a", "b"}, {"c", "d"}}},
      {"lone CR", "a\rb", {{"a"}, {"b"}}},
      {"empty text", "", {{""}}},
      {"final line break", "a\tb\n", {{"a", "b"}}},
      {"blank line between rows", "a\n\nb", {{"a"}, {""}, {"b"}}},
      {"final empty cell", "a\t", {{"a", ""}}},
      {"quoted tab and line break", "\"x\ty\r\nz\"\tw", {{"x\ty" + ls + "z", "w"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"quote inside a cell", "5\" tall\tx", {{"5\" tall", "x"}}},
      {"text after a closing quote", "\"a\"b\"c", {{"ab\"c"}}},
      {"quoted empty cell", "\"\"", {{""}}},
      // An unclosed quote: the text as given, split at line feeds and tabs
      // only, so a CR stays in its cell and a lone CR breaks nothing.
      {"unclosed quote", "\"a\tb\r\nc\rd", {{"\"a", "b\r"}, {"c\rd"}}},
      {"unclosed quote over plain lines", "\"a\nb\tc", {{"\"a"}, {"b", "c"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(SimpleTableText::read(c.text), c.rows) << c.name;
}

TEST(SimpleTableText, WritingAndReadingBack) {
  const QString ls = QStringLiteral("\u2028");
  const TableRows rows{{"a", "b\tc"}, {"say \"hi\"", "line" + ls + "two", "x\ny"}, {"", "plain"}};
  const QString text = SimpleTableText::write(rows);
  // Only cells holding a tab, a quote or a line break are quoted. U+2028 and a line feed are both
  // written as a line feed, and none follows the last row.
  EXPECT_EQ(text, QStringLiteral("a\t\"b\tc\"\n\"say \"\"hi\"\"\"\t\"line\ntwo\"\t\"x\ny\"\n\tplain"));
  // Reading back is not an exact inverse: the line feed in "x\ny" returns as U+2028.
  EXPECT_EQ(SimpleTableText::read(text),
            (TableRows{{"a", "b\tc"}, {"say \"hi\"", "line" + ls + "two", "x" + ls + "y"}, {"", "plain"}}));
  EXPECT_EQ(SimpleTableText::write({}), QString());
}

} // namespace

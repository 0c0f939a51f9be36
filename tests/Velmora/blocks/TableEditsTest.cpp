// The table menus' commands in a live editor: each one step with its label,
// the caret where the menus say, and widths as the table shows them.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/blocks/TableEdits.h"
#include "Velmora/blocks/TableWidths.h"
#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/EditorValueReading.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Runs table menu commands through TableEdits::run on a live editor and reads back what they left:
// the number and label of recorded steps, the cell the caret stands in, and the table as the
// coordinator last showed it. The fixture opens a three by three table between two paragraphs, and
// its one widths object serves each command. A test calls show() first, since run() and the
// readers need an open editor, then run(), then looks the table up again to see the result.
Block tableBlock(const QString& id, std::vector<std::vector<QString>> cells,
                 std::optional<SimpleTableStyle> style = std::nullopt) {
  Block table = Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
  table.tablePresentation = std::move(style);
  return table;
}

SimpleTableStyle points(std::vector<double> widths) {
  SimpleTableStyle style;
  style.setPointWidths(std::move(widths));
  return style;
}

// A caret at the very end of the text has no character after it to read, so the position is held
// to the last one. Outside a table the attributes are missing and the answer is -1, which matches
// no real cell.
std::pair<std::int64_t, std::int64_t> caretCell(const LiveEditor& live) {
  const EditorText& text = live.view()->editorText();
  const EditorAttributes at = text.attributes(std::min(live.coordinator().selectedRange().location, text.length() - 1));
  return {EditorValueReading::integer(at, EditorKey::tableRow).value_or(-1),
          EditorValueReading::integer(at, EditorKey::tableColumn).value_or(-1)};
}

// Finds the first table only and dereferences without a check, so a table must be among the shown
// blocks. The reference points into the coordinator's own list; look the table up again after a
// command instead of keeping it.
const Block& shownTable(const LiveEditor& live) {
  return *std::ranges::find(live.coordinator().lastBlocks(), BlockKind::table, &Block::kind);
}

class TableEditsLive : public ::testing::Test {
protected:
  // Replaces the whole editor, so steps and caret from an earlier call are gone and step counts
  // start afresh.
  void show(std::optional<SimpleTableStyle> style = std::nullopt) {
    live = std::make_unique<LiveEditor>(std::vector<Block>{
        paragraph(u"P"_qs, u"intro"_qs),
        tableBlock(u"T"_qs, {{u"a"_qs, u"b"_qs, u"c"_qs}, {u"d"_qs, u"e"_qs, u"f"_qs}, {u"g"_qs, u"h"_qs, u"i"_qs}},
                   std::move(style)),
        paragraph(u"Z"_qs, u"after"_qs)});
    live->open();
  }
  void run(TableMenuCommand command, int row, int column) {
    TableEdits::run(*live->view(), widths, u"T"_qs, command, row, column);
  }
  std::unique_ptr<LiveEditor> live;
  TableWidths widths;
};

TEST_F(TableEditsLive, RowAndColumnCommandsPutTheCaretWhereTheMenusSay) {
  struct Case {
    TableMenuCommand command;
    int row, column;
    QString label;
    std::pair<std::int64_t, std::int64_t> caret;
    std::vector<QString> firstColumn;
  };
  // The caret is expected in the inserted or moved row or column: inserting below row 0 from
  // column 2 gives {1, 2}. After a deletion at the edge it falls back to the neighbour before, at
  // the start of the other axis: deleting row 2 of three gives {1, 0}.
  const std::vector<Case> cases = {
      {TableMenuCommand::insertRowAbove, 2, 1, u"Insert table row"_qs, {2, 1}, {u"a"_qs, u"d"_qs, u""_qs, u"g"_qs}},
      {TableMenuCommand::insertRowBelow, 0, 2, u"Insert table row"_qs, {1, 2}, {u"a"_qs, u""_qs, u"d"_qs, u"g"_qs}},
      {TableMenuCommand::moveRowDown, 0, 1, u"Move table row"_qs, {1, 1}, {u"d"_qs, u"a"_qs, u"g"_qs}},
      {TableMenuCommand::deleteRow, 2, 2, u"Delete table row"_qs, {1, 0}, {u"a"_qs, u"d"_qs}},
      {TableMenuCommand::deleteColumn, 1, 2, u"Delete table column"_qs, {0, 1}, {u"a"_qs, u"d"_qs, u"g"_qs}},
      {TableMenuCommand::insertColumnLeft, 1, 0, u"Insert table column"_qs, {1, 0}, {u""_qs, u""_qs, u""_qs}},
      {TableMenuCommand::moveColumnRight, 2, 0, u"Move table column"_qs, {2, 1}, {u"b"_qs, u"e"_qs, u"h"_qs}},
  };
  for (const Case& c : cases) {
    show();
    run(c.command, c.row, c.column);
    // Stops here if nothing was recorded, since newestStep() needs a step to return.
    ASSERT_EQ(live->steps(), 1u) << c.label.toStdString();
    EXPECT_EQ(live->newestStep().label, c.label);
    EXPECT_EQ(caretCell(*live), c.caret) << c.label.toStdString();
    std::vector<QString> firstColumn;
    for (const auto& row : shownTable(*live).cells) firstColumn.push_back(row.empty() ? QString() : row[0]);
    EXPECT_EQ(firstColumn, c.firstColumn) << c.label.toStdString();
  }
}

TEST_F(TableEditsLive, RefusedMoveRecordsNothing) {
  show();
  // The caret starts in the paragraph, outside the table, so a refused command that still moved it
  // into a cell would show.
  live->caretAt(0);
  run(TableMenuCommand::moveRowUp, 0, 0);
  EXPECT_EQ(live->steps(), 0u);
  EXPECT_EQ(live->coordinator().selectedRange().location, 0);
}

// The table has no stored presentation, and the default has the header row on and the header
// column off. The first toggle therefore turns the row off and stores a style; the second works on
// that stored style.
TEST_F(TableEditsLive, HeaderToggleStartsFromTheDefaultStyle) {
  show();
  run(TableMenuCommand::headerRow, 0, 0);
  ASSERT_EQ(live->steps(), 1u);
  EXPECT_EQ(live->newestStep().label, u"Toggle table header");
  ASSERT_TRUE(shownTable(*live).tablePresentation);
  EXPECT_FALSE(shownTable(*live).tablePresentation->headerRow);
  EXPECT_FALSE(shownTable(*live).tablePresentation->headerColumn);
  run(TableMenuCommand::headerColumn, 0, 0);
  EXPECT_TRUE(shownTable(*live).tablePresentation->headerColumn);
  EXPECT_EQ(live->steps(), 2u);
}

// The total of 600 points is kept and split in three, 200 each. The stored fractions have to
// follow the new points, 200 / 600 each, not keep the old shares.
TEST_F(TableEditsLive, DistributeStoresEqualShares) {
  show(points({100, 200, 300}));
  run(TableMenuCommand::distributeColumns, 0, 0);
  EXPECT_EQ(live->newestStep().label, u"Distribute columns");
  const SimpleTableStyle& style = *shownTable(*live).tablePresentation;
  EXPECT_EQ(style.columnPointWidths, (std::vector<double>{200, 200, 200}));
  ASSERT_TRUE(style.columnWidths);
  for (double fraction : *style.columnWidths) EXPECT_DOUBLE_EQ(fraction, 1.0 / 3);
}

// Both columns start ten points from a bound, 1990 under 2000 and 50 over 40, so a larger step is
// cut off there. Their neighbours keep their widths, and the total is free to change.
TEST_F(TableEditsLive, WiderAndNarrowerChangeOneColumnWithinBounds) {
  show(points({1990, 50, 300}));
  run(TableMenuCommand::widerColumn, 0, 0);
  EXPECT_EQ(live->newestStep().label, u"Resize table column");
  EXPECT_EQ(shownTable(*live).tablePresentation->columnPointWidths, (std::vector<double>{2000, 50, 300}));
  run(TableMenuCommand::narrowerColumn, 0, 1);
  EXPECT_EQ(shownTable(*live).tablePresentation->columnPointWidths, (std::vector<double>{2000, 40, 300}));
  EXPECT_EQ(live->steps(), 2u);
}

TEST_F(TableEditsLive, FitRemovesStoredWidthsAndKeepsHeaders) {
  SimpleTableStyle style = points({100, 200, 300});
  // Differs from the default, so a fit that dropped the whole style instead of just its widths
  // would be caught.
  style.headerColumn = true;
  show(style);
  run(TableMenuCommand::fitColumns, 0, 0);
  EXPECT_EQ(live->newestStep().label, u"Fit table columns");
  const SimpleTableStyle& fitted = *shownTable(*live).tablePresentation;
  EXPECT_FALSE(fitted.columnWidths);
  EXPECT_FALSE(fitted.columnPointWidths);
  EXPECT_TRUE(fitted.headerRow);
  EXPECT_TRUE(fitted.headerColumn);
}

// Starting from the middle cell shows that the caret leaves the table even when rows remain below.
// It only moves the caret, so no step is recorded.
TEST_F(TableEditsLive, ContinueBelowLeavesTheTableForTheParagraphAfterIt) {
  show();
  run(TableMenuCommand::continueBelow, 1, 1);
  EXPECT_EQ(live->coordinator().currentID(), u"Z"_qs);
  EXPECT_EQ(live->steps(), 0u);
}

// The commands are run directly, without a menu that could disable them, so the refusal has to
// come from below the menu. One changes the cells and the other only the widths.
TEST_F(TableEditsLive, ReadOnlyEditorChangesNothing) {
  show();
  live->view()->setReadOnly(true);
  run(TableMenuCommand::deleteRow, 0, 0);
  run(TableMenuCommand::widerColumn, 0, 0);
  EXPECT_EQ(live->steps(), 0u);
  EXPECT_EQ(shownTable(*live).cells.size(), 3u);
}

} // namespace
} // namespace velmora::testing

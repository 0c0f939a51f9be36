// Table edits in a live editor: each a step with its label and the caret put
// into its cell; an unchanged table records nothing; pasting a grid grows
// the table, and refuses on a stale editor.
#include "BlockActionTestSupport.h"

#include "Velmora/editor/TableCommands.h"
#include "Velmora/editor/document/TableParts.h"

#include "core/model/SimpleTables.h"

#include <gtest/gtest.h>

#include <QTextTable>

namespace velmora::testing {
namespace {

using namespace TableCommands;

Block table(const QString& id, std::vector<std::vector<QString>> cells) {
  return Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

// The table's row and column the caret's cell holds.
std::pair<std::int64_t, std::int64_t> caretCell(const LiveEditor& live) {
  const EditorText& text = live.view()->editorText();
  const EditorAttributes at = text.attributes(std::min(live.coordinator().selectedRange().location, text.length() - 1));
  return {EditorValueReading::integer(at, EditorKey::tableRow).value_or(-1),
          EditorValueReading::integer(at, EditorKey::tableColumn).value_or(-1)};
}

const Block& tableIn(const LiveEditor& live) {
  return *std::ranges::find(live.coordinator().lastBlocks(), BlockKind::table, &Block::kind);
}

TEST(TableCommands, EachCommandIsOneStepWithItsLabelAndCaret) {
  LiveEditor live({paragraph("P", "intro"), table("T", {{"a", "b", "c"}, {"d", "e", "f"}}), paragraph("Z", "")});
  live.open();
  selectTableCell(live.coordinator(), "T", 1, 1);
  EXPECT_EQ(caretCell(live), (std::pair<std::int64_t, std::int64_t>{1, 1}));

  addTableRow(live.coordinator());
  EXPECT_EQ(tableIn(live).cells.size(), 3u);
  EXPECT_EQ(tableIn(live).cells[2], (std::vector<QString>{"", "", ""}));
  EXPECT_EQ(caretCell(live), (std::pair<std::int64_t, std::int64_t>{2, 0}));
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, kAddRowLabel);
  ASSERT_TRUE(live.newestStep().writingSelectionBefore);
  EXPECT_EQ(live.newestStep().writingSelectionBefore->first, "T");
  ASSERT_TRUE(live.newestStep().writingSelectionAfter);
  EXPECT_EQ(live.newestStep().writingSelectionAfter->first, "T");
  EXPECT_NE(live.newestStep().writingSelectionAfter, live.newestStep().writingSelectionBefore);

  struct Command {
    const char* label;
    std::function<void()> run;
    std::size_t rows;
    int columns;
    std::pair<std::int64_t, std::int64_t> caret;
  };
  BlockEditorCoordinator& editor = live.coordinator();
  const std::vector<Command> commands{
      {"Add table column", [&] { addTableColumn(editor); }, 3, 4, {0, 3}},
      {"Insert table row",
       [&] {
         insertTableRow(editor, "T", 1, TableCell{1, 0});
       },
       4,
       4,
       {1, 0}},
      {"Insert table column",
       [&] {
         insertTableColumn(editor, "T", 0, TableCell{0, 0});
       },
       4,
       5,
       {0, 0}},
      {"Move table row",
       [&] {
         moveTableRow(editor, "T", 0, 1, TableCell{1, 1});
       },
       4,
       5,
       {1, 1}},
      {"Move table column",
       [&] {
         moveTableColumn(editor, "T", 1, 0, TableCell{0, 0});
       },
       4,
       5,
       {0, 0}},
      {"Delete table column",
       [&] {
         deleteTableColumn(editor, "T", 4, TableCell{0, 4});
       },
       4,
       4,
       {0, 3}},
      // The last row goes; the caret asked for there lands on the new last row.
      {"Delete table row",
       [&] {
         deleteTableRow(editor, "T", 3, TableCell{3, 0});
       },
       3,
       4,
       {2, 0}},
  };
  std::size_t steps = 1;
  for (const Command& command : commands) {
    SCOPED_TRACE(command.label);
    command.run();
    EXPECT_EQ(tableIn(live).cells.size(), command.rows);
    EXPECT_EQ(tableColumnCount(tableIn(live)), command.columns);
    EXPECT_EQ(caretCell(live), command.caret);
    ASSERT_EQ(live.steps(), ++steps);
    EXPECT_EQ(live.newestStep().label, command.label);
    EXPECT_EQ(live.stored(), live.coordinator().lastBlocks());
  }

  // Resizing a column of a table without presentation gives it one.
  resizeTableColumns(editor, "T", {120, 130, 140, 150});
  ASSERT_TRUE(tableIn(live).tablePresentation);
  EXPECT_TRUE(tableIn(live).tablePresentation->headerRow);
  EXPECT_EQ(tableIn(live).tablePresentation->columnPointWidths, (std::vector<double>{120, 130, 140, 150}));
  EXPECT_EQ(live.newestStep().label, kResizeColumnLabel);

  // Undo takes the newest step back in one.
  live.store->transactions().undo();
  live.settle();
  ASSERT_TRUE(tableIn(live).tablePresentation);
  EXPECT_NE(tableIn(live).tablePresentation->columnPointWidths, (std::vector<double>{120, 130, 140, 150}));
  EXPECT_EQ(tableColumnCount(tableIn(live)), 4);
}

TEST(TableCommands, AnUnchangedTableRecordsAndRendersNothing) {
  LiveEditor live({table("T", {{"a"}, {"b"}}), paragraph("Z", "")});
  live.open();
  const QString shown = live.shownText();
  moveTableRow(live.coordinator(), "T", 0, 0, TableCell{0, 0});
  deleteTableColumn(live.coordinator(), "T", 0, std::nullopt); // the last column stays
  EXPECT_FALSE(changeTable(live.coordinator(), "T", "Nothing", std::nullopt, [](Block&) {}));
  EXPECT_FALSE(
      changeTable(live.coordinator(), "Z", "Not a table", std::nullopt, [](Block& block) { block.text = "changed"; }));
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_EQ(live.shownText(), shown);
}

TEST(TableCommands, PastingAGridGrowsTheTableFromTheCaretsCell) {
  LiveEditor live({table("T", {{"a", "b", "c"}, {"d", "e", "f"}}), paragraph("Z", "")});
  live.open();
  selectTableCell(live.coordinator(), "T", 1, 2);
  EXPECT_TRUE(pasteCells(live.coordinator(), {{"1", "2"}, {"3", "4"}}));
  const Block& pasted = tableIn(live);
  EXPECT_EQ(pasted.cells,
            (std::vector<std::vector<QString>>{{"a", "b", "c", ""}, {"d", "e", "1", "2"}, {"", "", "3", "4"}}));
  EXPECT_FALSE(pasted.cellMarks) << "no marks pasted into a table without marks";
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, kPasteCellsLabel);
  EXPECT_EQ(live.stored(), live.coordinator().lastBlocks());
}

// Where the caret stands after a paste, in a short table and in one of
// several parts (whose every part is written again when columns are added):
// in the cell the paste began in, where it was; the next letter lands there.
TEST(TableCommands, AfterAPasteTheCaretStaysInTheCellItBeganIn) {
  struct Case {
    const char* name;
    int rows;
    int row;
    std::vector<std::vector<QString>> grid;
  };
  const std::vector<Case> cases{
      {"short, same columns", 3, 1, {{"x"}, {"y"}}},
      {"short, a column added", 3, 1, {{"x", "y", "z"}}},
      {"long, same columns", 150, 140, {{"x"}, {"y"}}},
      {"long, a column added", 150, 140, {{"x", "y", "z"}}},
      {"long, at a joint, a column added", 150, 65, {{"x", "y"}, {"z", "w"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<QString>> cells;
    for (int row = 0; row < c.rows; ++row)
      cells.push_back(
          {QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QStringLiteral("r%1c2").arg(row)});
    LiveEditor live({paragraph("P", "intro"), table("T", cells), paragraph("Z", "")});
    live.open();
    selectTableCell(live.coordinator(), "T", c.row, 2);
    // The caret two characters into the cell.
    live.caretAt(live.coordinator().selectedRange().location + 2);
    ASSERT_TRUE(pasteCells(live.coordinator(), c.grid));
    // Every part of the table is a grid of the table's columns, as a table
    // shown afresh.
    const int columns = tableColumnCount(tableIn(live));
    int parts = 0;
    for (QTextFrame* frame : live.view()->document()->rootFrame()->childFrames())
      if (const auto* part = qobject_cast<QTextTable*>(frame)) {
        ++parts;
        EXPECT_EQ(part->columns(), columns) << "part " << parts;
      }
    const int rowsPerPart = kCellsPerTextTable / columns;
    EXPECT_EQ(parts, (c.rows + rowsPerPart - 1) / rowsPerPart);
    EXPECT_EQ(caretCell(live), (std::pair<std::int64_t, std::int64_t>{c.row, 2}));
    EXPECT_TRUE(live.coordinator().selectedRange().isEmpty()) << "no cell is selected after a paste";
    keyClicks(live.view(), "K");
    live.settle();
    const std::vector<Block> stored = live.stored();
    const Block& typed = *std::ranges::find(stored, BlockKind::table, &Block::kind);
    // Two characters in, in a cell now of one: after it.
    EXPECT_EQ(typed.cells[c.row][2], c.grid[0][0] + "K");
  }
}

// A table at the 5,000 cells a thought shows at once: a command that would
// add cells is refused with a notice (shown again, the thought would open
// in part and read-only); one that doesn't add any goes on.
TEST(TableCommands, NoCommandTakesTheThoughtPastWhatTheEditorShows) {
  std::vector<std::vector<QString>> cells(2500, std::vector<QString>{"a", "b"});
  LiveEditor live({paragraph("P", "intro"), table("T", cells), paragraph("Z", "")});
  live.open();
  selectTableCell(live.coordinator(), "T", 2499, 1);
  BlockEditorCoordinator& editor = live.coordinator();
  const std::vector<std::pair<const char*, std::function<bool()>>> refused{
      {"add row",
       [&] {
         return changeTable(editor, "T", kAddRowLabel, std::nullopt, [](Block& b) { velmora::insertTableRow(b, 0); });
       }},
      {"add column",
       [&] {
         addTableColumn(editor);
         return false;
       }},
      {"insert row",
       [&] {
         insertTableRow(editor, "T", 5, TableCell{5, 0});
         return false;
       }},
      // Answered (no other way of pasting takes it over), and refused.
      {"paste past the last row",
       [&] {
         return !pasteCells(editor, {{"x"}, {"y"}});
       }},
  };
  for (const auto& [name, run] : refused) {
    SCOPED_TRACE(name);
    live.store->updateInterface([](InterfaceState& ui) { ui.notice.reset(); });
    selectTableCell(editor, "T", 2499, 1);
    EXPECT_FALSE(run());
    EXPECT_EQ(live.steps(), 0u);
    EXPECT_EQ(live.store->interface().notice, kTooLargeNotice);
    EXPECT_EQ(tableIn(live).cells.size(), 2500u);
    EXPECT_EQ(tableColumnCount(tableIn(live)), 2);
  }
  // Within the table, and taking cells away, still go.
  selectTableCell(editor, "T", 2499, 1);
  EXPECT_TRUE(pasteCells(editor, {{"x"}}));
  deleteTableRow(editor, "T", 0, TableCell{0, 0});
  EXPECT_EQ(tableIn(live).cells.size(), 2499u);
  EXPECT_EQ(live.steps(), 2u);
  EXPECT_FALSE(live.view()->isReadOnly());
}

TEST(TableCommands, PastedColumnsGetWidthsOfTheirKind) {
  struct Case {
    const char* name;
    SimpleTableStyle style;
    std::optional<std::vector<double>> points;
    std::vector<double> fractions;
  };
  SimpleTableStyle points;
  points.setPointWidths({100, 200, 300});
  SimpleTableStyle fractions;
  fractions.columnWidths = std::vector<double>{0.2, 0.3, 0.5};
  const std::vector<Case> cases{
      {"point widths", points, std::vector<double>{100, 200, 300, 160}, {}},
      {"fractions", fractions, std::nullopt, {0.2, 0.3, 0.5, 1.0 / 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block grid = table("T", {{"a", "b", "c"}});
    grid.tablePresentation = c.style;
    LiveEditor live({grid, paragraph("Z", "")});
    live.open();
    selectTableCell(live.coordinator(), "T", 0, 2);
    EXPECT_TRUE(pasteCells(live.coordinator(), {{"x", "y"}}));
    const SimpleTableStyle& style = *tableIn(live).tablePresentation;
    if (c.points) {
      EXPECT_EQ(style.columnPointWidths, c.points);
    } else {
      EXPECT_FALSE(style.columnPointWidths);
      ASSERT_TRUE(style.columnWidths);
      ASSERT_EQ(style.columnWidths->size(), c.fractions.size());
      for (std::size_t i = 0; i < c.fractions.size(); ++i) EXPECT_NEAR((*style.columnWidths)[i], c.fractions[i], 1e-9);
    }
  }
}

TEST(TableCommands, PastedCellsWithoutMarksClearTheirOldMarks) {
  Block marked = table("T", {{"bold", "keep"}});
  TextMark bold;
  bold.length = 4;
  bold.bold = true;
  marked.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{bold}, {bold}}};
  LiveEditor live({marked, paragraph("Z", "")});
  live.open();
  selectTableCell(live.coordinator(), "T", 0, 0);
  EXPECT_TRUE(pasteCells(live.coordinator(), {{"new"}}));
  ASSERT_TRUE(tableIn(live).cellMarks);
  EXPECT_TRUE((*tableIn(live).cellMarks)[0][0].empty());
  EXPECT_EQ((*tableIn(live).cellMarks)[0][1].size(), 1u);
}

TEST(TableCommands, PastingRefusesOutsideATableAndOnAStaleEditor) {
  LiveEditor live({paragraph("P", "text"), table("T", {{"a", "b"}}), paragraph("Z", "")});
  live.open();
  live.caretAt(1);
  EXPECT_FALSE(pasteCells(live.coordinator(), {{"x"}}));
  selectTableCell(live.coordinator(), "T", 0, 0);
  EXPECT_FALSE(pasteCells(live.coordinator(), {}));
  EXPECT_EQ(live.steps(), 0u);

  // The library moved on: the paste must not write the old table over it.
  commitBlockText(*live.store, "P", "newer");
  EXPECT_FALSE(pasteCells(live.coordinator(), {{"x"}}));
  EXPECT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.stored()[0].text, "newer");
  EXPECT_EQ(live.stored()[1].cells, (std::vector<std::vector<QString>>{{"a", "b"}}));

  // Nor while the library is read-only.
  live.settle();
  selectTableCell(live.coordinator(), "T", 0, 0);
  live.store->saving().hold();
  EXPECT_FALSE(pasteCells(live.coordinator(), {{"x"}}));
  EXPECT_EQ(live.stored()[1].cells, (std::vector<std::vector<QString>>{{"a", "b"}}));
}

TEST(TableCommands, SelectingACellThatDoesNotExistOnlyFocuses) {
  LiveEditor live({paragraph("P", "text"), table("T", {{"a", "b"}}), paragraph("Z", "")}, false);
  live.open();
  live.caretAt(2);
  live.window->activateWindow();
  selectTableCell(live.coordinator(), "T", 5, 0);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{2, 0}));
  EXPECT_TRUE(live.view()->hasFocus());
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
  selectTableCell(live.coordinator(), "T", 0, 1);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{7, 1}));
}

// A long table shows as several text tables joined one under another: the
// arrow keys walk across a joint as inside one table, in the same column,
// and what is typed after lands in the cell the caret shows.
TEST(TableCommands, TheArrowKeysWalkALongTableAcrossItsJoints) {
  std::vector<std::vector<QString>> rows;
  for (int row = 0; row < 150; ++row)
    rows.push_back({QStringLiteral("r%1").arg(row), QStringLiteral("s%1").arg(row), QStringLiteral("t%1").arg(row)});
  LiveEditor live({paragraph("P", "intro"), table("T", rows), paragraph("Z", "end")});
  live.open();
  const int perPart = kCellsPerTextTable / 3;
  ASSERT_LT(perPart + 4, 150);
  const auto caretInCell = [&](int row, int column) {
    selectTableCell(live.coordinator(), "T", row, column);
    live.caretAt(live.coordinator().selectedRange().end());
  };
  using Cell = std::pair<std::int64_t, std::int64_t>;

  caretInCell(perPart - 3, 1);
  for (int row = perPart - 2; row <= perPart + 3; ++row) {
    keyClick(live.view(), Qt::Key_Down);
    EXPECT_EQ(caretCell(live), (Cell{row, 1})) << "down to row " << row;
  }
  for (int row = perPart + 2; row >= perPart - 3; --row) {
    keyClick(live.view(), Qt::Key_Up);
    EXPECT_EQ(caretCell(live), (Cell{row, 1})) << "up to row " << row;
  }
  caretInCell(perPart - 1, 2);
  keyClick(live.view(), Qt::Key_Right);
  EXPECT_EQ(caretCell(live), (Cell{perPart, 0}));
  keyClick(live.view(), Qt::Key_Left);
  EXPECT_EQ(caretCell(live), (Cell{perPart - 1, 2}));
  // Shift and Right stop at a joint as at a table's end, the selection kept.
  const TextRange before = live.coordinator().selectedRange();
  keyClick(live.view(), Qt::Key_Right, {}, Qt::ShiftModifier);
  EXPECT_EQ(live.coordinator().selectedRange(), before);

  caretInCell(perPart - 1, 1);
  keyClick(live.view(), Qt::Key_Down);
  keyClicks(live.view(), "q");
  live.settle();
  const std::vector<Block> blocks = live.stored();
  ASSERT_EQ(blocks.size(), 3u) << "no paragraph came between the parts";
  const Block& stored = blocks[1];
  ASSERT_EQ(stored.cells.size(), 150u);
  EXPECT_EQ(stored.cells[std::size_t(perPart)][1], QStringLiteral("s%1q").arg(perPart));
}

} // namespace
} // namespace velmora::testing

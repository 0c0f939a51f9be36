// Steps that hold retyped table cells: read and written beside entries stored
// before them, merged per cell and with whole-table steps, and applied cell by
// cell, each giving what the same steps held as whole tables give.
#include "core/foundation/JsonCoding.h"
#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/history/EntryMerge.h"
#include "core/model/SimpleTables.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

Block grid(std::vector<std::vector<QString>> cells) {
  return Block::make("T", BlockKind::table, QString(), {}, false, 0, std::move(cells));
}

TextMark bold(std::int64_t length) {
  TextMark mark;
  mark.length = length;
  mark.bold = true;
  return mark;
}

HistoryEntry cellStep(CellAddress at, CellText before, CellText after, double time) {
  HistoryEntry entry;
  entry.label = "Edit text";
  entry.coalescingKey = "edit";
  entry.time = {time};
  entry.blockLocations.emplace();
  entry.cells = {{"T", at, std::move(before), std::move(after)}};
  return entry;
}

Collection holding(const Block& block) {
  Collection library;
  library.blocks.set(block.id, block);
  return library;
}

TEST(CellChange, StoredStepsReadWithAndWithoutCells) {
  // A step stored before cells existed reads with none and is written as it was.
  const QByteArray old = R"({"blocks":[],"connections":[],"label":"Edit text","thoughts":[],"time":1,)"
                         R"("trashBlocks":[],"workspaces":[]})";
  const auto read = decodeJson<HistoryEntry>(old);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->cells.empty());
  EXPECT_EQ(*encodeJson(*read), old);

  const HistoryEntry step = cellStep({2, 1}, {"ab", {}}, {"abc", {bold(3)}}, 5);
  const auto json = encodeJson(step);
  ASSERT_TRUE(json);
  EXPECT_TRUE(json->contains(R"("cells":[{"after":{"marks":[)"));
  EXPECT_EQ(decodeJson<HistoryEntry>(*json), step);
  QByteArray negative = *json;
  negative.replace(R"("row":2)", R"("row":-2)");
  EXPECT_FALSE(decodeJson<HistoryEntry>(negative));
}

TEST(CellChange, MergesPerCellAndWithWholeTableSteps) {
  const Block start = grid({{"a", "b"}, {"c", "d"}});
  const Block typed = cellWith(start, {1, 0}, {"cx", {}});
  const Block typedTwice = cellWith(typed, {0, 1}, {"by", {bold(1)}});
  Block grown = typedTwice;
  insertTableRow(grown, 2);

  // Two cells, then the first back as it was: one cell left.
  HistoryEntry merged = cellStep({1, 0}, {"c", {}}, {"cx", {}}, 0);
  mergeLaterEntry(merged, cellStep({0, 1}, {"b", {}}, {"by", {bold(1)}}, 1));
  mergeLaterEntry(merged, cellStep({1, 0}, {"cx", {}}, {"c", {}}, 2));
  ASSERT_EQ(merged.cells.size(), 1u);
  EXPECT_EQ(merged.cells[0].at, (CellAddress{0, 1}));
  EXPECT_TRUE(merged.blocks.empty());

  // Cells, then the whole table: one whole-table change from start to grown.
  HistoryEntry cellsThenTable = cellStep({1, 0}, {"c", {}}, {"cx", {}}, 0);
  mergeLaterEntry(cellsThenTable, cellStep({0, 1}, {"b", {}}, {"by", {bold(1)}}, 1));
  mergeLaterEntry(cellsThenTable, historyEntryBetween(holding(typedTwice), holding(grown), "Edit text", "edit", {2}));
  EXPECT_TRUE(cellsThenTable.cells.empty());
  ASSERT_EQ(cellsThenTable.blocks.size(), 1u);
  EXPECT_EQ(cellsThenTable.blocks[0].before, start);
  EXPECT_EQ(cellsThenTable.blocks[0].after, grown);

  // The whole table, then a cell: the cell goes into the table's after side.
  Block grownTyped = cellWith(grown, {2, 0}, {"new", {}});
  HistoryEntry tableThenCell = historyEntryBetween(holding(typedTwice), holding(grown), "Edit text", "edit", {0});
  mergeLaterEntry(tableThenCell, cellStep({2, 0}, {"", {}}, {"new", {}}, 1));
  EXPECT_TRUE(tableThenCell.cells.empty());
  ASSERT_EQ(tableThenCell.blocks.size(), 1u);
  EXPECT_EQ(tableThenCell.blocks[0].before, typedTwice);
  EXPECT_EQ(tableThenCell.blocks[0].after, grownTyped);
}

TEST(CellChange, AppliesToTheCellAloneWhileItHoldsTheFromSide) {
  const Block start = grid({{"a", "b"}, {"c", "d"}});
  const HistoryEntry step = cellStep({0, 1}, {"b", {}}, {"bz", {bold(2)}}, 0);
  const Block after = cellWith(start, {0, 1}, {"bz", {bold(2)}});
  const auto redone = applyHistoryEntry(step, holding(start), Traversal::redo);
  ASSERT_TRUE(redone);
  EXPECT_EQ(*redone->blocks.find("T"), after);
  const auto undone = applyHistoryEntry(step, *redone, Traversal::undo);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone->blocks.find("T"), start) << "the marks' rows go with the last mark";

  // Another cell changed since: kept. The cell itself changed since, a
  // missing block or cell: the step no longer fits.
  const Block elsewhere = cellWith(after, {1, 1}, {"other", {}});
  const auto kept = applyHistoryEntry(step, holding(elsewhere), Traversal::undo);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->blocks.find("T")->cells[1][1], "other");
  EXPECT_EQ(kept->blocks.find("T")->cells[0][1], "b");
  EXPECT_FALSE(applyHistoryEntry(step, holding(cellWith(after, {0, 1}, {"changed", {}})), Traversal::undo));
  EXPECT_FALSE(applyHistoryEntry(step, Collection(), Traversal::undo));
  EXPECT_FALSE(applyHistoryEntry(step, holding(grid({{"a"}})), Traversal::undo));
}

} // namespace

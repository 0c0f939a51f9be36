// Copies of a long table's rows in the real editor (offscreen): the editor
// writes a table of more than 200 cells as several text tables one under
// another, and a copy that reaches where two of them meet, or takes one of
// them whole, must give what the same rows copied from a short table give:
// the same blocks, HTML and plain text, and never a table without cells.
#include "ClipboardTestSupport.h"

#include "core/interchange/ClipboardBlocks.h"
#include "core/model/ReadableText.h"
#include "core/model/SimpleTables.h"

#include <QMimeData>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

constexpr int kRows = 150;
// Three columns make parts of 66 rows: rows 0-65, 66-131 and 132-149.
constexpr int kColumns = 3;
constexpr int kAbove = -1;
constexpr int kBelow = kRows;
constexpr int kCellEnd = -1;

QString cellText(int row, int column) {
  return QStringLiteral("r%1c%2").arg(row).arg(column);
}

// Rows `from` to `to` of the long table, a paragraph above and below.
std::vector<Block> writingOf(int from, int to) {
  TableRows rows;
  for (int row = from; row <= to; ++row) {
    rows.emplace_back();
    for (int column = 0; column < kColumns; ++column) rows.back().push_back(cellText(row, column));
  }
  return {paragraph("A", "Above"), Block::make("T", BlockKind::table, "", {}, false, 0, std::move(rows)),
          paragraph("B", "Below")};
}

int textTables(const LiveEditor& live) {
  int tables = 0;
  for (QTextFrame* frame : live.view()->document()->rootFrame()->childFrames())
    tables += qobject_cast<QTextTable*>(frame) ? 1 : 0;
  return tables;
}

// A place in the writing: a cell of the long table and an offset in it
// (kCellEnd: its end), or an offset in the paragraph above or below.
struct Spot {
  int row;
  int column = 0;
  int offset = 0;
};

// Where `spot` is in an editor showing rows `from` to `to`; a row just
// after `to`, at its start, is where the paragraph below starts.
qsizetype positionOf(const LiveEditor& live, int from, int to, Spot spot) {
  if (spot.row == kAbove) return live.coordinator().range("A")->location + spot.offset;
  if (spot.row == kBelow || (spot.row == to + 1 && spot.column == 0 && spot.offset == 0))
    return live.coordinator().range("B")->location + spot.offset;
  qsizetype at = live.coordinator().range("T")->location;
  for (int row = from; row < spot.row; ++row)
    for (int column = 0; column < kColumns; ++column) at += cellText(row, column).size() + 1;
  for (int column = 0; column < spot.column; ++column) at += cellText(spot.row, column).size() + 1;
  return at + (spot.offset == kCellEnd ? cellText(spot.row, spot.column).size() : spot.offset);
}

struct Copied {
  std::vector<Block> blocks;
  QString html;
  QString plain;
};

Copied copied() {
  const QMimeData* data = clipboardData();
  if (!data) return {};
  return {ClipboardBlocks::decode(data->data(ClipboardBlocks::kMimeType)).value_or(std::vector<Block>{}), data->html(),
          data->text()};
}

Copied copyBetween(LiveEditor& live, int from, int to, Spot start, Spot end) {
  const qsizetype a = positionOf(live, from, to, start);
  const qsizetype b = positionOf(live, from, to, end);
  live.coordinator().setSelectedRange({a, b - a});
  live.view()->perform(EditorCommand::copy);
  return copied();
}

// What a copy must hold whatever was selected: no table without cells, and
// one table alone goes as its cells, tab-separated.
void expectWellFormed(const Copied& copy) {
  for (const Block& block : copy.blocks)
    if (block.kind == BlockKind::table) {
      EXPECT_FALSE(block.cells.empty()) << "a table without cells";
    }
  EXPECT_FALSE(copy.html.contains(QStringLiteral("<table></table>"))) << copy.html.right(200).toStdString();
  const auto tables = std::ranges::count(copy.blocks, BlockKind::table, &Block::kind);
  if (copy.blocks.size() == 1 && tables == 1) {
    // The copied rows as tab-separated lines (a row cut short is padded, as
    // its block is when read back).
    Block read = Block::make("R", BlockKind::table, "", {}, false, 0, SimpleTableText::read(copy.plain));
    normalizeTable(read);
    EXPECT_EQ(read.cells, readableCells(copy.blocks.front()));
  }
}

TEST(LongTableCopy, RowsCopiedAcrossWhereItsPartsMeetAreTheRowsOfAShortTable) {
  LiveEditor long_(writingOf(0, kRows - 1));
  long_.open();
  ASSERT_EQ(textTables(long_), 3) << "the fixture's table is written in three parts";
  const Spot aboveEnd{kAbove, 0, 5};
  struct Case {
    const char* name;
    Spot start;
    Spot end;
  };
  const Case cases[] = {
      {"from a cell's end to where the first part ends", {64, 1, kCellEnd}, {66, 0, 0}},
      {"from a cell's end across the joint into a cell", {64, 1, kCellEnd}, {67, 1, kCellEnd}},
      {"across the joint to a row's start", {64, 1, kCellEnd}, {68, 0, 0}},
      {"the last cell of a part and the first of the next", {65, 2, 0}, {66, 0, kCellEnd}},
      {"the first part whole, its last break included", {0, 0, 0}, {66, 0, 0}},
      {"the first part whole, its last break left out", {0, 0, 0}, {65, 2, kCellEnd}},
      {"the middle part whole, its last break included", {66, 0, 0}, {132, 0, 0}},
      {"the last part whole, to the paragraph below", {132, 0, 0}, {kBelow, 0, 2}},
      {"from the paragraph above into the first part", aboveEnd, {53, 1, 2}},
      {"from the paragraph above to where the first part ends", aboveEnd, {66, 0, 0}},
      {"from the middle part to the paragraph below", {100, 2, 1}, {kBelow, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Copied got = copyBetween(long_, 0, kRows - 1, c.start, c.end);
    expectWellFormed(got);

    // The same rows in a table short enough to be one text table: from the
    // first selected row (the table's start when the copy starts above it)
    // to a row past the last, when there is room, so that rows still follow.
    const int first = c.start.row == kAbove ? 0 : c.start.row;
    const int lastSelected = c.end.row == kBelow ? kRows - 1 : c.end.row;
    const int last = c.end.row == kBelow ? kRows - 1 : std::min({lastSelected + 1, kRows - 1, first + 65});
    LiveEditor short_(writingOf(first, last));
    short_.open();
    ASSERT_EQ(textTables(short_), 1);
    const Copied expected = copyBetween(short_, first, last, c.start, c.end);
    expectWellFormed(expected);
    EXPECT_EQ(got.blocks, expected.blocks);
    EXPECT_EQ(got.html, expected.html);
    EXPECT_EQ(got.plain, expected.plain);
  }
}

// Selections made with the keyboard, which the text tables widen to whole
// parts: whatever rows they take, the copy holds them as one table, and
// pasting it adds that one table and nothing else.
TEST(LongTableCopy, AKeyboardSelectionAcrossPartsCopiesAndPastesOneTable) {
  struct Case {
    const char* name;
    Spot caret;
    int downs;
  };
  const Case cases[] = {
      {"Shift+Down three times from a cell's end above the joint", {64, 1, kCellEnd}, 3},
      {"Shift+Down from the end of the paragraph above into the first part", {kAbove, 0, 5}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveEditor live(writingOf(0, kRows - 1));
    live.open();
    live.caretAt(positionOf(live, 0, kRows - 1, c.caret));
    for (int i = 0; i < c.downs; ++i) keyClick(live.view(), Qt::Key_Down, {}, Qt::ShiftModifier);
    drainEvents();
    live.view()->perform(EditorCommand::copy);
    const Copied copy = copied();
    expectWellFormed(copy);
    ASSERT_EQ(std::ranges::count(copy.blocks, BlockKind::table, &Block::kind), 1);

    live.caretAt(live.coordinator().range("B")->end());
    pasteCommand(live);
    live.settle();
    const std::vector<Block> stored = live.stored();
    EXPECT_EQ(std::ranges::count(stored, BlockKind::table, &Block::kind), 2);
    for (const Block& block : stored)
      if (block.kind == BlockKind::table) {
        EXPECT_GT(block.cells.size(), 1u) << "a pasted table of one cell";
      }
  }
}

} // namespace
} // namespace velmora::testing

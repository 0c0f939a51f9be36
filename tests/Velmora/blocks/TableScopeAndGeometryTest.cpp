// The table controls' snapshot of the writing and the cells' rectangles, in
// a live editor.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/blocks/TableCellGeometry.h"
#include "Velmora/blocks/TableControlScope.h"
#include "Velmora/blocks/TableWidths.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Checks the snapshot behind the table controls and the cells' rectangles against a live editor.
// Tests build a writing of paragraphs around one table with the id T, open it, take a
// `TableControlScope` or ask a `TableCellGeometry` for its cells, and then disturb the writing by
// typing, by swapping blocks in the store or by closing the editor. A scope has to notice such a
// change, while a geometry keeps its answer until it is invalidated. The last test paints the
// document and probes pixels on both sides of the rectangles' edges.
Block tableOf(const QString& id, std::vector<std::vector<QString>> cells,
              std::optional<SimpleTableStyle> style = std::nullopt) {
  Block table = Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
  table.tablePresentation = std::move(style);
  return table;
}

// The table has three rows of two, with a line break in row 1, column 1 and an empty last cell.
// The geometry test needs both: the break makes row 1 deeper than row 0, and the empty cell must
// still have a rectangle.
std::vector<Block> writingWithTable(int paragraphsBefore = 1) {
  std::vector<Block> blocks;
  for (int i = 0; i < paragraphsBefore; ++i) blocks.push_back(paragraph(u"P%1"_qs.arg(i), u"Line %1"_qs.arg(i)));
  blocks.push_back(tableOf(u"T"_qs, {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"dd\nee"_qs}, {u"f"_qs, u""_qs}}));
  blocks.push_back(paragraph(u"Z"_qs, u"after"_qs));
  return blocks;
}

// The editor's tables take their widths from `widths` from now on.
void layOutTables(LiveEditor& live, const TableWidths& widths) {
  live.coordinator().setTypographyNeighbours(&widths);
  // Tables laid out by `open` before the widths were set are laid out again here, before a test
  // reads a rectangle.
  live.view()->updateTableLayout(live.view()->writingWidth());
  drainEvents();
}

TEST(TableControlScope, NoScopeWhereTheTableCannotChange) {
  struct Case {
    const char* name;
    std::function<void(LiveEditor&)> prepare;
    QString id;
    bool captured;
  };
  // Each refused row differs from the first, captured one in a single condition, so a failing name
  // points at its cause.
  const std::vector<Case> cases = {
      {"table", [](LiveEditor&) {}, u"T"_qs, true},
      {"not a table", [](LiveEditor&) {}, u"P0"_qs, false},
      {"no such block", [](LiveEditor&) {}, u"nowhere"_qs, false},
      {"marked text", [](LiveEditor& live) { sendPreedit(live.view(), u"ka"_qs); }, u"T"_qs, false},
      {"read-only view", [](LiveEditor& live) { live.view()->setReadOnly(true); }, u"T"_qs, false},
      {"task editing", [](LiveEditor& live) { live.coordinator().taskEditing = true; }, u"T"_qs, false},
      {"hidden", [](LiveEditor& live) { live.window->hide(); }, u"T"_qs, false},
  };
  for (const Case& c : cases) {
    // A new editor for each case, since a preparation leaves it read-only, hidden or in the middle
    // of a composition.
    LiveEditor live(writingWithTable());
    live.open();
    c.prepare(live);
    EXPECT_EQ(TableControlScope::capture(*live.view(), c.id).has_value(), c.captured) << c.name;
  }
}

TEST(TableControlScope, TypingAnywhereMakesItStaleAndItsActionsDoNothing) {
  LiveEditor live(writingWithTable());
  live.open();
  const std::optional<TableControlScope> scope = TableControlScope::capture(*live.view(), u"T"_qs);
  ASSERT_TRUE(scope);
  int ran = 0;
  const std::function<void()> action = scope->action([&ran] { ++ran; });
  // This first call shows that the action works, so the unchanged count after typing proves a
  // refusal.
  action();
  EXPECT_EQ(ran, 1);
  // The caret goes behind the table: its own text and place stay as they were, and the scope is
  // stale all the same.
  live.caretAt(live.coordinator().range(u"Z"_qs)->location);
  keyClicks(live.view(), u"x"_qs);
  EXPECT_FALSE(scope->isCurrent());
  action();
  EXPECT_EQ(ran, 1);
}

TEST(TableControlScope, BlocksMovedInTheLibraryMakeItStaleBeforeTheEditorRenders) {
  LiveEditor live(writingWithTable(2));
  live.open();
  const std::optional<TableControlScope> scope = TableControlScope::capture(*live.view(), u"T"_qs);
  ASSERT_TRUE(scope);
  // The swap is made in a copy of the archive and handed to the store, past the editor. Only the
  // two paragraphs before the table change places, and no events are drained before the check.
  Archive moved = live.store->archive();
  Thought thought = *moved.collection.thoughts.find(live.thought.rawID);
  std::swap(thought.blocks[0], thought.blocks[1]);
  moved.collection.thoughts.set(thought.id, thought);
  live.store->setArchive(std::move(moved));
  EXPECT_FALSE(scope->isCurrent());
}

TEST(TableControlScope, ActionAfterTheEditorClosedDoesNothing) {
  LiveEditor live(writingWithTable());
  live.open();
  int ran = 0;
  // The scope is a temporary that ends with this statement, so the action has to carry what it
  // needs to find the editor gone.
  const std::function<void()> action = TableControlScope::capture(*live.view(), u"T"_qs)->action([&ran] { ++ran; });
  live.editor.reset();
  action();
  EXPECT_EQ(ran, 0);
}

TEST(TableCellGeometry, EveryCellInTextOrderEvenOutOfSight) {
  LiveEditor live(writingWithTable(60));
  live.open();
  TableCellGeometry geometry;
  const std::vector<TableCellGeometry::Cell>& cells = geometry.cells(*live.view(), u"T"_qs);
  ASSERT_EQ(cells.size(), 6u);
  const QString text = live.shownText();
  for (int i = 0; i < 6; ++i) {
    // Cells run row by row: with two columns, i = 3 is row 3 / 2 = 1 and column 3 % 2 = 1.
    EXPECT_EQ(cells[i].position, (TableCellPosition{u"T"_qs, i / 2, i % 2}));
    EXPECT_FALSE(cells[i].rect.isEmpty());
  }
  // A line break inside a cell is shown as U+2028, and the range takes in the newline that ends
  // the cell: six characters for "dd\nee".
  EXPECT_EQ(text.mid(cells[3].range.location, cells[3].range.length), u"dd\u2028ee\n"_qs);
  // Below the visible part of the page.
  EXPECT_GT(cells[0].rect.top(), live.view()->viewport()->height());
  // A row's cells are as high as its deepest; columns meet.
  EXPECT_EQ(cells[2].rect.top(), cells[3].rect.top());
  EXPECT_EQ(cells[2].rect.height(), cells[3].rect.height());
  EXPECT_GT(cells[2].rect.height(), cells[0].rect.height());
  EXPECT_NEAR(cells[0].rect.right(), cells[1].rect.left(), 1.0);
  EXPECT_NEAR(cells[0].rect.bottom(), cells[2].rect.top(), 1.0);
}

TEST(TableCellGeometry, KeptUntilInvalidatedAndUnknownIdsLeaveItAlone) {
  LiveEditor live(writingWithTable());
  live.open();
  TableCellGeometry geometry;
  // A copy, because the list computed after `invalidate` could otherwise be compared with itself.
  const std::vector<TableCellGeometry::Cell> first = geometry.cells(*live.view(), u"T"_qs);
  EXPECT_TRUE(geometry.cells(*live.view(), u"nowhere"_qs).empty());
  EXPECT_EQ(geometry.cachedID(), u"T"_qs);
  // The text moves the table down; the kept answer stays until invalidated.
  live.caretAt(0);
  keyClick(live.view(), Qt::Key_Return);
  EXPECT_EQ(geometry.cells(*live.view(), u"T"_qs), first);
  geometry.invalidate();
  EXPECT_GT(geometry.cells(*live.view(), u"T"_qs)[0].rect.top(), first[0].rect.top());
}

// The page as the editor paints it, on white.
QImage painted(LiveEditor& live, QSizeF size) {
  // Painting the document and not the widget includes what lies beyond the viewport, and lets a
  // cell's rectangle serve as pixel coordinates.
  QImage image(size.toSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  live.view()->document()->drawContents(&painter);
  return image;
}

// White is 255, so a gray of 251 or less counts as fill and 252 upwards as plain. The point must
// lie inside the image.
bool tinted(const QImage& image, QPointF at) {
  return qGray(image.pixel(at.toPoint())) < 252;
}

TEST(TableCellGeometry, RectanglesAreWhereTheCellsArePainted) {
  // Header cells are painted with a faint fill: their rectangles must hold
  // it exactly, also past the writing column.
  SimpleTableStyle wide;
  wide.headerColumn = true;
  wide.setPointWidths({420, 560});
  LiveEditor live({paragraph(u"P"_qs, u"intro"_qs), tableOf(u"T"_qs, {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}}, wide),
                   paragraph(u"Z"_qs, u"after"_qs)});
  live.open();
  TableWidths widths;
  layOutTables(live, widths);
  TableCellGeometry geometry;
  const std::vector<TableCellGeometry::Cell>& cells = geometry.cells(*live.view(), u"T"_qs);
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_DOUBLE_EQ(cells[1].rect.width(), 560);
  // The spare 40 pixels keep the probes just outside the last column and row within the image.
  const QImage image = painted(live, QSizeF(cells[3].rect.right() + 40, cells[3].rect.bottom() + 40));
  const QRectF header = cells[1].rect; // row 0, column 1: a header cell
  const QRectF plain = cells[3].rect;  // row 1, column 1: no fill
  // Points 3 pixels inside and outside the fill pin its edges to the rectangle.
  EXPECT_TRUE(tinted(image, header.topLeft() + QPointF(3, 3)));
  EXPECT_TRUE(tinted(image, header.bottomRight() - QPointF(3, 3)));
  EXPECT_FALSE(tinted(image, header.topRight() + QPointF(3, 3)));
  EXPECT_FALSE(tinted(image, header.topLeft() - QPointF(0, 3)));
  EXPECT_FALSE(tinted(image, plain.topLeft() + QPointF(3, 3)));
  EXPECT_TRUE(tinted(image, cells[2].rect.bottomRight() - QPointF(3, 2)));
  EXPECT_FALSE(tinted(image, cells[2].rect.bottomRight() + QPointF(-3, 2)));
  EXPECT_GT(header.right(), live.view()->writingLeft() + live.view()->writingWidth());
}

} // namespace
} // namespace velmora::testing

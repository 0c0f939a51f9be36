// The task table over many rows of titles of every length: rows are laid
// out as they come into view, yet scrolling, the scroll bar's range and the
// keys show each row whole and where it belongs.
#include "tests/Velmora/tasks/views/TaskScreenFixture.h"

#include <QScrollBar>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_table_scrolling_test {

constexpr int kRows = 2000;

// Titles from one word to several wrapped lines, and some with breaks of
// their own, so that estimates from length alone are often wrong.
QString title(int i) {
  QString text = QStringLiteral("Task %1").arg(i);
  const int words = (i * 7919) % 61;
  for (int w = 0; w < words; ++w) text += (w % 5 == 0) ? QStringLiteral(" iiii") : QStringLiteral(" WWWWWWWW");
  if (i % 13 == 0) text += QStringLiteral("\nsecond line\nthird line");
  return text;
}

Archive longTitles() {
  Archive archive;
  std::vector<Block> blocks;
  for (int i = 0; i < kRows; ++i) blocks.push_back(todo(QStringLiteral("T%1").arg(i), title(i)));
  addThought(archive.collection, text("Errands"), std::move(blocks), Timestamp{1});
  return archive;
}

class TaskTableScrollingTest : public TaskScreenTest {
protected:
  void SetUp() override {
    openLibrary(longTitles());
    session().setPage(TaskListPage::all);
    showScreen();
    table = screen->table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), kRows);
  }

  // The row's cell lies wholly inside the view, at the row's place.
  void expectShownWhole(int row) {
    TaskTableCell* cell = table->viewForRow(row);
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_TRUE(table->rowMeasured(row)) << row;
    EXPECT_GE(cell->geometry().top(), 0) << row;
    EXPECT_LE(cell->geometry().bottom() + 1, table->viewport()->height()) << row;
    EXPECT_EQ(cell->height(), table->heightOfRow(row)) << row;
    EXPECT_EQ(cell->geometry().top(), table->topOfRow(row) - table->verticalScrollBar()->value()) << row;
  }

  // Every cell in view is measured and the cells follow one another.
  void expectCellsTiled() {
    const int value = table->verticalScrollBar()->value();
    const std::optional<int> first = table->rowAt(value);
    ASSERT_TRUE(first);
    int y = table->topOfRow(*first) - value;
    for (int row = *first; row < table->rowCount() && y < table->viewport()->height(); ++row) {
      TaskTableCell* cell = table->viewForRow(row);
      ASSERT_NE(cell, nullptr) << row;
      EXPECT_TRUE(table->rowMeasured(row)) << row;
      EXPECT_EQ(cell->geometry().top(), y) << row;
      EXPECT_EQ(cell->height(), table->cellLayout(row).height) << row;
      y += cell->height();
    }
  }

  TaskTable* table = nullptr;
};

TEST_F(TaskTableScrollingTest, OnlyTheRowsNearTheViewAreLaidOutWhenTheTableShows) {
  EXPECT_LT(table->layoutsBuilt(), 100);
  expectCellsTiled();
  EXPECT_FALSE(table->rowMeasured(kRows - 1));
  const QScrollBar* bar = table->verticalScrollBar();
  EXPECT_EQ(bar->maximum(), table->topOfRow(kRows) - table->viewport()->height());
}

TEST_F(TaskTableScrollingTest, ScrollingToTheEndShowsTheLastRowWhole) {
  QScrollBar* bar = table->verticalScrollBar();
  bar->setValue(bar->maximum());
  drain();
  EXPECT_EQ(bar->value(), bar->maximum());
  expectShownWhole(kRows - 1);
  expectCellsTiled();
  EXPECT_EQ(table->topOfRow(kRows) - bar->value(), table->viewport()->height());
}

TEST_F(TaskTableScrollingTest, ScrollingThroughEveryRowEndsWithTheRangeOfTheMeasuredRows) {
  QScrollBar* bar = table->verticalScrollBar();
  int steps = 0;
  while (bar->value() < bar->maximum() && steps++ < 100'000) {
    bar->setValue(bar->value() + bar->pageStep() / 2);
    expectCellsTiled();
  }
  expectShownWhole(kRows - 1);
  int total = 0;
  for (int row = 0; row < kRows; ++row) {
    ASSERT_TRUE(table->rowMeasured(row)) << row;
    EXPECT_EQ(table->heightOfRow(row), table->cellLayout(row).height) << row;
    total += table->cellLayout(row).height;
  }
  EXPECT_EQ(table->topOfRow(kRows), total);
  EXPECT_EQ(bar->maximum(), total - table->viewport()->height());
}

TEST_F(TaskTableScrollingTest, KeysBringEachSelectedRowWhollyIntoView) {
  screen->keyView()->setFocus();
  drain();
  // Up with nothing selected goes to the last row; Up walks back through
  // rows never laid out before.
  QTest::keyClick(screen->keyView(), Qt::Key_Up);
  drain();
  ASSERT_EQ(session().state().selected, QSet<QString>{QStringLiteral("T%1").arg(kRows - 1)});
  expectShownWhole(kRows - 1);
  for (int row = kRows - 2; row > kRows - 40; --row) {
    QTest::keyClick(screen->keyView(), Qt::Key_Up);
    drain();
    expectShownWhole(row);
  }
  // Jumps far away: a revealed row shows whole wherever the view was.
  for (const int row : {3, 1500, 777, 1999, 0, 1001}) {
    session().revealTask(QStringLiteral("T%1").arg(row));
    drain();
    expectShownWhole(row);
    expectCellsTiled();
  }
}

TEST_F(TaskTableScrollingTest, ReopeningKeepsTheSavedTopRowAtTheTop) {
  table->scrollToRow(text("T1234"));
  drain();
  ASSERT_EQ(table->visibleAnchor()->first, text("T1234"));
  EXPECT_EQ(table->visibleAnchor()->second, 0);
  expectCellsTiled();
  closeScreen();
  showScreen();
  table = screen->table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->visibleAnchor()->first, text("T1234"));
  EXPECT_EQ(table->visibleAnchor()->second, 0);
  expectCellsTiled();
}

TEST_F(TaskTableScrollingTest, ANewWidthEstimatesAgainAndMeasuresTheRowsInView) {
  table->scrollToRow(text("T600"));
  drain();
  window->resize(600, 700);
  drain();
  EXPECT_EQ(table->visibleAnchor()->first, text("T600"));
  expectCellsTiled();
  EXPECT_LT(table->layoutsBuilt(), 400);
}

} // namespace task_table_scrolling_test

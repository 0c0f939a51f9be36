/*
 * Checks how a task row is measured, which date line it carries and which headings stand above
 * groups of rows, all without building the screen. Records made by task() go into
 * TaskCellLayout::make, TaskDateLines and taskHeadings, and the results are compared with expected
 * sizes and texts. Line heights come from the body font at run time, so the expected row heights
 * follow the machine's font, while paddings and column widths are fixed numbers. The date tests
 * run on a manual clock standing at noon in Berlin on 15 October 2025, so "today" does not depend
 * on the day of the run.
 */
#include "Velmora/tasks/views/TaskCellLayout.h"
#include "Velmora/tasks/views/TaskDateLines.h"
#include "Velmora/tasks/views/TaskHeadings.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/tasks/TaskCalendar.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;
using namespace velmora::testing;

namespace task_row_layout_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// The block gets its planning data at once, because planned() and the completed-row helper below
// write through block.task without checking that it is set. The source is the thought "Errands"
// until a test replaces it.
TaskRecord task(const char* id, const char* text = "task") {
  TaskRecord record;
  record.block = Block::make(q(id), BlockKind::todo, q(text));
  record.text = record.block.text;
  record.block.task = TaskPlanning::make(false, Timestamp{1});
  record.sourceID = q("T");
  record.sourceName = q("Errands");
  return record;
}

// Rounds the font's height up to whole pixels, as row heights are ints: a fractional height of
// 16.2 counts as 17, where a plain cast would give 16.
int oneLine() {
  return static_cast<int>(std::ceil(QFontMetricsF(TaskCellLayout::bodyFont()).height()));
}

TEST(TaskRowLayout, WidthsFollowTheColumnRules) {
  struct Case {
    double width;
    int ancestors;
    int planWidth;
    int column, indentation, plan, text;
  };
  // Column = width − 48 within [0, 880]; plan ≤ max(0.3 × column, 28);
  // indentation ≤ 0.4 × column; the title keeps at least 40.
  const Case cases[] = {
      {1000, 0, 28, 880, 0, 28, 880 - 96 - 28},
      {500, 0, 200, 452, 0, 135, 452 - 96 - 135},
      {548, 10, 28, 500, 200, 28, 500 - 96 - 28 - 200},
      {200, 1, 60, 152, 24, 45, 40},
      {30, 0, 28, 0, 0, 28, 40},
      {std::nan(""), 0, 28, 0, 0, 28, 40},
  };
  // Third case: 548 − 48 leaves 500; ten ancestors at 24 px would take 240, so the indentation
  // stops at 0.4 × 500 = 200 and the title gets 500 − 96 − 28 − 200 = 176. Fourth: 152 − 96 − 45 −
  // 24 is −13, so the title falls back to its minimum of 40. A width of 30, or one that is not a
  // number, must give a column of 0 and not a negative size.
  for (const Case& c : cases) {
    TaskRecord item = task("A");
    // One ID repeated is enough, as the expected indentation depends on how many ancestors there
    // are, not on which.
    item.ancestorIDs.assign(static_cast<std::size_t>(c.ancestors), q("P"));
    const TaskCellLayout layout =
        TaskCellLayout::make(item, std::nullopt, false, TaskListPage::all, std::nullopt, c.planWidth, c.width);
    EXPECT_EQ(layout.width, c.column) << c.width;
    EXPECT_EQ(layout.indentation, c.indentation) << c.width;
    EXPECT_EQ(layout.planWidth, c.plan) << c.width;
    EXPECT_EQ(layout.textWidth, c.text) << c.width;
  }
}

TEST(TaskRowLayout, HeightsCountTheHeadingTheSourceLineAndTheMinimum) {
  struct Case {
    TaskListPage page;
    bool heading;
    bool first;
    bool subtask;
    int height;
  };
  // The source line's 19 px count inside the minimum of 40, the heading's 30 or 46 outside it.
  // With a text line of 18 px a plain row is max(38, 40) + 2 = 42 and one with a source line
  // max(57, 40) + 2 = 59, so the source line then adds 17, not 19.
  const int text = oneLine();
  const Case cases[] = {
      {TaskListPage::all, false, false, false, std::max(text + 20, 40) + 2},
      {TaskListPage::all, true, true, false, 30 + std::max(text + 20, 40) + 2},
      {TaskListPage::all, true, false, false, 46 + std::max(text + 20, 40) + 2},
      // The source line shows on Today and Completed, for top-level rows only.
      {TaskListPage::today, false, false, false, std::max(text + 20 + 19, 40) + 2},
      {TaskListPage::completed, false, false, false, std::max(text + 20 + 19, 40) + 2},
      {TaskListPage::today, false, false, true, std::max(text + 20, 40) + 2},
  };
  for (const Case& c : cases) {
    TaskRecord item = task("A");
    if (c.subtask) item.ancestorIDs = {q("P")};
    const TaskCellLayout layout = TaskCellLayout::make(item, c.heading ? std::optional(q("Errands")) : std::nullopt,
                                                       c.first, TaskListPage(c.page), std::nullopt, 28, 600);
    EXPECT_EQ(layout.height, c.height) << static_cast<int>(c.page) << c.heading << c.first << c.subtask;
    EXPECT_EQ(layout.source.has_value(), c.page != TaskListPage::all && !c.subtask);
  }
  EXPECT_GE(TaskCellLayout::make(task("A"), std::nullopt, false, TaskListPage::all, std::nullopt, 28, 600).height, 42);
}

TEST(TaskRowLayout, TitlesWrapWithLineSpacingAndEmptyOnesReadEmptyTask) {
  const TaskCellLayout empty =
      TaskCellLayout::make(task("A", ""), std::nullopt, false, TaskListPage::all, std::nullopt, 28, 600);
  EXPECT_EQ(empty.text, q("Empty task"));

  TaskRecord done = task("B", "done");
  done.block.checked = true;
  const TaskCellLayout struck =
      TaskCellLayout::make(done, std::nullopt, false, TaskListPage::all, std::nullopt, 28, 600);
  EXPECT_TRUE(struck.struck);
  EXPECT_TRUE(struck.secondary);

  // A line break inside the one block makes two lines 5 px apart.
  const int one = measuredTitleHeight(q("first"), 400);
  EXPECT_EQ(one, oneLine());
  const int two = measuredTitleHeight(q("first\u2028second"), 400);
  // The two-line height is rounded on its own, so it may differ by a pixel from twice the rounded
  // single line: at 16.5 px a line, one line gives 17, while two with their gap give 38 and not
  // 39.
  EXPECT_GE(two, 2 * one + TaskCellLayout::kLineSpacing - 1);
  EXPECT_LE(two, 2 * one + TaskCellLayout::kLineSpacing + 1);
  // A long title wraps by word at a narrow width.
  const QString longTitle = q("call the plumber about the kitchen sink before the weekend starts");
  EXPECT_GT(measuredTitleHeight(longTitle, 120), 2 * one);
}

TEST(TaskRowLayout, PlanButtonsAreMeasuredOncePerText) {
  ManualClock clock(Timestamp::fromUnixSeconds(1760522400.0));
  TaskDateLines lines(berlinDates(clock));
  // Without a plan text the width is the fixed 28 and nothing is measured, which is why the count
  // at the end is one.
  EXPECT_EQ(lines.planWidth(std::nullopt), 28);
  const int due = lines.planWidth(q("Due today"));
  EXPECT_EQ(due, datePlanWidth(q("Due today")));
  EXPECT_GT(due, 36);
  lines.planWidth(q("Due today"));
  // The width of a text does not depend on the day, so asking for the same text after dayChanged()
  // must leave the count of measured widths at one.
  lines.dayChanged();
  lines.planWidth(q("Due today"));
  EXPECT_EQ(lines.measuredWidths(), 1);
}

// ---- the date line ----

class DateLineTest : public ::testing::Test {
protected:
  ManualClock clock{Timestamp::fromUnixSeconds(1760522400.0)}; // 15 Oct 2025, noon in Berlin
  // Built from clock, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  DateEnvironment dates = berlinDates(clock);
  TaskDay today{2025, 10, 15};

  // This helper and label() ask TaskDay with the same time, zone and locale that TaskDateLines
  // receives through dates, so the expected lines follow the wording of the day labels instead of
  // spelling it out.
  QString context(TaskDay day) const {
    return day.contextLabel(dates.now(), timeZone(dates.currentCalendar()), dates.locale);
  }
  QString label(TaskDay day) const { return day.label(dates.now(), timeZone(dates.currentCalendar()), dates.locale); }
  static TaskRecord planned(std::optional<TaskDay> plan, std::optional<TaskDay> due) {
    TaskRecord item = task("A");
    item.block.task->planned = plan;
    item.block.task->due = due;
    return item;
  }
  DateMention reminderAt(double unixSeconds) const {
    DateMention mention;
    mention.id = q("R");
    mention.date = Timestamp::fromUnixSeconds(unixSeconds);
    mention.reminder = true;
    mention.timeZoneID = q("Europe/Berlin");
    return mention;
  }
};

TEST_F(DateLineTest, EachPageShowsTheFirstFactThatApplies) {
  const TaskDay yesterday{2025, 10, 14}, lastWeek{2025, 10, 8}, tomorrow{2025, 10, 16};
  struct Case {
    const char* name;
    TaskListPage page;
    std::optional<TaskDay> plan, due;
    std::optional<QString> line;
  };
  // When both dates are set, the earlier one is named: plan 8 and due 14 October give "Planned …",
  // plan 16 and due 14 give "Due …". A plan for today has no line on Today, where it would say
  // nothing new, but reads "Today" on All.
  const Case cases[] = {
      {"overdue and planned earlier: the earlier plan", TaskListPage::today, lastWeek, yesterday,
       q("Planned ") + context(lastWeek)},
      {"due today on Today", TaskListPage::today, std::nullopt, today, q("Due ") + context(today)},
      {"planned for today only", TaskListPage::today, today, std::nullopt, std::nullopt},
      {"planned in the past on All", TaskListPage::all, lastWeek, std::nullopt, q("Planned ") + label(lastWeek)},
      {"planned for tomorrow on All", TaskListPage::all, tomorrow, std::nullopt, q("Tomorrow")},
      {"planned for today on All", TaskListPage::all, today, std::nullopt, q("Today")},
      {"due day before plan on All", TaskListPage::all, tomorrow, yesterday, q("Due ") + context(yesterday)},
      {"nothing", TaskListPage::completed, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    TaskDateLines lines(dates);
    EXPECT_EQ(lines.line(planned(c.plan, c.due), c.page, today), c.line) << c.name;
  }
  // Lower case, so that the line for a task due today joins up as "Due today".
  EXPECT_EQ(context(today), q("today"));
}

TEST_F(DateLineTest, OnTodayAReminderLaterTodayNamesItsTime) {
  TaskRecord item = planned(std::nullopt, today);
  item.block.task->reminder = reminderAt(1760544000.0); // 18:00 in Berlin
  TaskDateLines lines(dates);
  const std::optional<QString> line = lines.line(item, TaskListPage::today, today);
  ASSERT_TRUE(line);
  // 18:00 is six hours after the clock's noon, so the reminder is still to come and its label
  // takes the place of the due day.
  EXPECT_EQ(*line, item.block.task->reminder->displayLabel(dates.now(), dates));
  EXPECT_NE(*line, q("Due today"));
}

TEST_F(DateLineTest, OnlyUndoneTasksDueBeforeTodayAreOverdue) {
  TaskRecord late = planned(std::nullopt, TaskDay{2025, 10, 14});
  EXPECT_TRUE(taskOverdue(late, today));
  late.block.checked = true;
  EXPECT_FALSE(taskOverdue(late, today));
  EXPECT_FALSE(taskOverdue(planned(std::nullopt, today), today));
  // A plan in the past does not make a task overdue; that depends on the due date, and this task
  // has none.
  EXPECT_FALSE(taskOverdue(planned(TaskDay{2025, 10, 1}, std::nullopt), today));
}

// ---- headings ----

TEST(TaskHeadings, EachPageHeadsItsOwnGroups) {
  ManualClock clock(Timestamp::fromUnixSeconds(1760522400.0));
  const DateEnvironment dates = berlinDates(clock);
  // The same text serves as source ID and source name, so the rows fall into the same groups
  // whichever of the two is compared.
  auto from = [](const char* id, std::optional<const char*> source) {
    TaskRecord item = task(id);
    item.sourceID = source ? std::optional(q(*source)) : std::nullopt;
    item.sourceName = source ? std::optional(q(*source)) : std::nullopt;
    return item;
  };
  const std::vector<TaskRecord> rows = {from("A", "Errands"), from("B", "Errands"), from("C", std::nullopt),
                                        from("D", std::nullopt), from("E", "Garden")};
  // Five empty optionals: Today has no headings, although these rows come from several sources.
  EXPECT_EQ(taskHeadings(rows, TaskListPage::today, dates), std::vector<std::optional<QString>>(5));
  EXPECT_EQ(
      taskHeadings(rows, TaskListPage::all, dates),
      (std::vector<std::optional<QString>>{q("Errands"), std::nullopt, q("Quick tasks"), std::nullopt, q("Garden")}));

  // Completed: a family is dated by its latest completion; subtasks get no
  // heading; undated families share one heading per run.
  auto done = [](const char* id, std::optional<double> at, std::vector<QString> ancestors = {}) {
    TaskRecord item = task(id);
    item.block.checked = true;
    // Without a time the task stays checked but undated, the kind that goes under "Earlier
    // completed tasks".
    if (at) item.block.task->completed = Timestamp::fromUnixSeconds(*at);
    item.ancestorIDs = std::move(ancestors);
    return item;
  };
  const double today = 1760522400.0, yesterday = today - 86400;
  const std::vector<TaskRecord> completed = {
      done("P", yesterday),    done("S", today, {q("P")}),       done("Q", today),       done("U", std::nullopt),
      done("V", std::nullopt), done("W", yesterday - 86400 * 3), done("X", std::nullopt)};
  // P was done yesterday but counts as today through its subtask S, so Q goes on under the same
  // heading. U and V share the undated heading. W, done four days before today on 11 October, ends
  // that run, so X needs the undated heading again.
  const std::vector<std::optional<QString>> headings = taskHeadings(completed, TaskListPage::completed, dates);
  EXPECT_EQ(headings[0], q("Today")); // P's family holds S, done today
  EXPECT_EQ(headings[1], std::nullopt);
  EXPECT_EQ(headings[2], std::nullopt); // Q: the same day
  EXPECT_EQ(headings[3], q("Earlier completed tasks"));
  EXPECT_EQ(headings[4], std::nullopt);
  ASSERT_TRUE(headings[5]);
  EXPECT_NE(*headings[5], q("Today"));
  EXPECT_EQ(headings[6], q("Earlier completed tasks"));
}

} // namespace task_row_layout_test

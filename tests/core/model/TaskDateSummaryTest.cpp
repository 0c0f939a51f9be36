// The line under a to-do that says when it is to be done: the planned day as a
// day's label, the due day as words inside "Due …" (so "Due tomorrow", never
// "Due Tomorrow"), the parts joined by " · ", nothing when there is nothing.
#include "core/model/TaskDateSummary.h"

#include "tests/core/dates/DateTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

Block plannedTodo(std::optional<TaskDay> planned, std::optional<TaskDay> due) {
  Block block = Block::make(QStringLiteral("T"), BlockKind::todo, QStringLiteral("Call Ann"));
  block.task = TaskPlanning::make(false, std::nullopt);
  block.task->planned = planned;
  block.task->due = due;
  return block;
}

TEST(TaskDateSummary, PlannedDayIsALabelAndTheDueDayWordsInAPhrase) {
  // Noon of 31 December 2025 in Berlin.
  ManualClock clock(wallAt("Europe/Berlin", 2025, 12, 31, 12));
  DateEnvironment environment = datesIn("Europe/Berlin");
  environment.clock = &clock;
  const TaskDay today{2025, 12, 31};
  const TaskDay tomorrow{2026, 1, 1};
  const TaskDay yesterday{2025, 12, 30};
  const TaskDay later{2025, 12, 12};
  struct Case {
    const char* name;
    std::optional<TaskDay> planned;
    std::optional<TaskDay> due;
    std::optional<QString> summary;
  };
  const Case cases[] = {
      {"due tomorrow", std::nullopt, tomorrow, QStringLiteral("Due tomorrow")},
      {"due today", std::nullopt, today, QStringLiteral("Due today")},
      {"due yesterday", std::nullopt, yesterday, QStringLiteral("Due yesterday")},
      {"due on a date", std::nullopt, later, QStringLiteral("Due Dec 12")},
      {"planned tomorrow", tomorrow, std::nullopt, QStringLiteral("Tomorrow")},
      {"planned and due", today, tomorrow, QStringLiteral("Today · Due tomorrow")},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(taskDateSummary(plannedTodo(c.planned, c.due), environment), c.summary) << c.name;
}

TEST(TaskDateSummary, OnlyATodoWithTaskDataHasOne) {
  ManualClock clock(wallAt("UTC", 2025, 6, 1, 12));
  DateEnvironment environment = datesIn("UTC");
  environment.clock = &clock;
  Block paragraph = plannedTodo(TaskDay{2025, 6, 2}, std::nullopt);
  paragraph.kind = BlockKind::paragraph;
  EXPECT_EQ(taskDateSummary(paragraph, environment), std::nullopt);
  Block bare = plannedTodo(std::nullopt, std::nullopt);
  bare.task.reset();
  EXPECT_EQ(taskDateSummary(bare, environment), std::nullopt);
}

} // namespace

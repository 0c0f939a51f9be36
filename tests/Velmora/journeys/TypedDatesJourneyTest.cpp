// Days typed with a time of day, as a person types them in the real program
// on a new library: "@tomorrow 9am" in the writing offers tomorrow, and
// Return writes its date chip; a to-do's planner, opened from the editor's
// command palette, takes "tomorrow 9am" in its date field and Return plans
// the task for tomorrow. The saved library holds both, and the program quits
// with status 0.
#include "JourneyFixture.h"

#include "core/tasks/TaskDay.h"

#include <QTimeZone>

namespace velmora::testing {
namespace {

// Tomorrow in the zone the program reads days in (the test's own), as it is
// when asked: a run across midnight still finds the day it typed.
TaskDay tomorrow() {
  const QDate day = QDate::currentDate().addDays(1);
  return {day.year(), day.month(), day.day()};
}

bool holdsChipOn(const std::vector<Block>& blocks, const TaskDay& day) {
  for (const Block& block : blocks)
    for (const TextMark& mark : block.marks)
      if (mark.dateMention && TaskDay::containing(mark.dateMention->date, QTimeZone::systemTimeZone()) == day)
        return true;
  return false;
}

class TypedDatesJourney : public Journey {};

TEST_F(TypedDatesJourney, ADayWithItsTimeInTheMentionPickerAndThePlanner) {
  ASSERT_TRUE(step(QStringLiteral("the program opens a new library on an untitled thought")));
  launchProgram(QStringLiteral("velmora.controls.info=true"));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();
  ASSERT_TRUE(waitUntilShows(QStringLiteral("Thought t:\\S+ \"Untitled thought\""))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("\"@tomorrow 9am\" and Return write tomorrow's date chip")));
  ASSERT_TRUE(type(QStringLiteral("Sail ")));
  ASSERT_TRUE(type(QStringLiteral("@tomorrow 9am")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  const TaskDay chipDay = tomorrow();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    return holdsChipOn(focusedBlocks(saved), chipDay) || holdsChipOn(focusedBlocks(saved), tomorrow());
  })) << where()
      << describe();

  ASSERT_TRUE(step(QStringLiteral("a to-do halfway down the page; its planner takes \"tomorrow 9am\" and Return "
                                  "plans it")));
  ASSERT_TRUE(keys({QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
  for (const char* line : {"Ropes", "Charts", "Tides", "Harbour fees", "Crew", "Stores", "Spare canvas"}) {
    ASSERT_TRUE(type(QString::fromLatin1(line)));
    ASSERT_TRUE(key(QStringLiteral("Return")));
  }
  ASSERT_TRUE(type(QStringLiteral("[] Mend the sail")));
  ASSERT_TRUE(waitForSaved([](const Archive& saved) {
    return std::ranges::any_of(focusedBlocks(saved), [](const Block& block) {
      return block.kind == BlockKind::todo && block.text == u"Mend the sail";
    });
  })) << where()
      << describe();
  listenFromNow();
  // The palette takes the keys in the order they come, filtering as they
  // do; the planner's date field says where it is once it shows.
  ASSERT_TRUE(key(QStringLiteral("ctrl+shift+p")));
  ASSERT_TRUE(type(QStringLiteral("plan task")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  const std::optional<QPoint> field = waitForPlace(QStringLiteral("task planner: date field at (\\d+),(\\d+)"));
  ASSERT_TRUE(field) << where() << describe();
  ASSERT_TRUE(click(*field));
  // A day it cannot read keeps the planner open, saying what to type.
  ASSERT_TRUE(type(QStringLiteral("someday")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(type(QStringLiteral("tomorrow 9am")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  const TaskDay planDay = tomorrow();
  ASSERT_TRUE(waitForSaved([&](const Archive& saved) {
    return std::ranges::any_of(focusedBlocks(saved), [&](const Block& block) {
      return block.kind == BlockKind::todo && block.text == u"Mend the sail" && block.task && block.task->planned &&
             (*block.task->planned == planDay || *block.task->planned == tomorrow());
    });
  })) << where()
      << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing

/*
 * Drives TaskPlannerState without widgets: a test opens it on task ids, sets days, typed times or
 * reminders, calls apply() and reads the blocks back from the store. Choices stay in the state
 * object until apply() succeeds, so a refusal shows in its return value, the error and an
 * unchanged undo count. The fixture's clock stands at 12:00 on 15 October 2025 in Berlin, which
 * decides what is past. The placement table at the end is plain arithmetic and needs no store.
 */
#include "Velmora/tasks/TaskPlannerState.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/store/Transactions.h"
#include "Velmora/tasks/TaskPlannerPlacement.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"
#include "tests/core/dates/DateTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_planner_state_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// Tied to the fixture's manual clock: "tomorrow" typed into the planner is compared with
// kTomorrow, so moving the clock means moving both days.
const TaskDay kToday{2025, 10, 15};
const TaskDay kTomorrow{2025, 10, 16};

// The zone must be the one the wall time was built in. With the default zone, a chip for 07:30 in
// New York would read 13:30, the same instant in Berlin.
TextMark chip(const char* id, Timestamp date, const char* zone = "Europe/Berlin") {
  TextMark mark;
  mark.dateMention = DateMention{q(id), date, true, q(zone)};
  return mark;
}

class PlannerTest : public ::testing::Test {
protected:
  TaskLibrary library;

  // To-dos: A planned tomorrow and due in a week; B plain; C with two
  // reminder chips in its text; D with its own reminder, yesterday 09:00.
  void SetUp() override {
    Archive archive;
    Block a = Block::make(q("A"), BlockKind::todo, q("a"));
    a.task = TaskPlanning::make(false, Timestamp{1});
    a.task->planned = kTomorrow;
    a.task->due = TaskDay{2025, 10, 22};
    Block b = Block::make(q("B"), BlockKind::todo, q("b"));
    Block c = Block::make(q("C"), BlockKind::todo, q("c \uFFFC \uFFFC"));
    c.marks = {chip("c1", wallAt("Europe/Berlin", 2025, 10, 20, 9)),
               chip("c2", wallAt("America/New_York", 2025, 10, 21, 7, 30), "America/New_York")};
    Block d = Block::make(q("D"), BlockKind::todo, q("d"));
    d.task = TaskPlanning::make(false, Timestamp{1});
    d.task->reminder = DateMention{q("own"), wallAt("Europe/Berlin", 2025, 10, 14, 9), true, q("Europe/Berlin")};
    addThought(archive.collection, q("Errands"), {a, b, c, d}, Timestamp{1});
    library.write(archive);
    library.open();
  }
  AppStore& store() { return library.store(); }
  TaskPlannerState planner(std::vector<QString> ids) {
    return TaskPlannerState(store(), ids, berlinDates(library.clock));
  }
  // Dereferences the lookup directly, so the id must exist in the library.
  const Block& block(const char* id) { return *store().archive().collection.blocks.find(q(id)); }
  // Counts undo steps under the history key of the present session and task browsing state. No
  // history for that key yet counts as zero.
  std::size_t steps() {
    const History* history =
        store().archive().history.find(historyKeyFor(store().archive().session, store().interface().browsingTasks));
    return history ? history->undo.size() : 0;
  }
};

TEST_F(PlannerTest, SeveralTasksGetTheFirstTasksPlannedDayOnly) {
  TaskPlannerState state = planner({q("A"), q("B"), q("D")});
  EXPECT_EQ(state.title(), q("Plan 3 tasks"));
  EXPECT_EQ(state.chosen(), kTomorrow);
  // With several tasks the switch has no effect, so D keeps its own reminder. A's due date of 22
  // October is not spread either: only the planned day goes to the others.
  state.setReminderEnabled(true);
  EXPECT_FALSE(state.reminderEnabled());
  ASSERT_TRUE(state.apply());
  EXPECT_EQ(block("B").task->planned, kTomorrow);
  EXPECT_EQ(block("D").task->planned, kTomorrow);
  EXPECT_EQ(block("B").task->due, std::nullopt);
  EXPECT_EQ(block("D").task->reminder->id, q("own"));

  TaskPlannerState clearing = planner({q("B"), q("A")});
  ASSERT_TRUE(clearing.apply());
  EXPECT_EQ(block("B").task->planned, kTomorrow) << "B's own plan is the first";
  // C comes first and has no planned day, so "no day" is what gets applied, and A loses its plan.
  TaskPlannerState none = planner({q("C"), q("A")});
  ASSERT_TRUE(none.apply());
  EXPECT_EQ(block("A").task->planned, std::nullopt);
}

TEST_F(PlannerTest, OpensWithoutPlanningOnDefaults) {
  const TaskPlannerState state = planner({q("B")});
  EXPECT_EQ(state.title(), q("Plan task"));
  EXPECT_FALSE(state.reminderEnabled());
  EXPECT_EQ(state.time(), q("13:00"));
  EXPECT_EQ(state.chosen(), std::nullopt);
  EXPECT_EQ(state.reminderZone(), q("Europe/Berlin"));
}

struct TimeCase {
  const char* name;
  const char* time;
  bool applies;
};

TEST_F(PlannerTest, ReadsTypedTimesAndRefusesPastOnesUnlessUnchanged) {
  const std::vector<TimeCase> cases = {
      {"an unchanged reminder yesterday", "09:00", true},
      {"a changed time yesterday", "10:00", false},
      {"no such hour", "25:00", false},
      {"not a time", "soon", false},
  };
  // D's reminder is 14 October 09:00, already past at noon on the 15th. Retyping 09:00 leaves it
  // as it was and is accepted; 10:00 makes a new reminder that is still past and is refused. Each
  // case opens a fresh planner, and the step count is taken just before apply() so that only this
  // call is measured.
  for (const TimeCase& c : cases) {
    TaskPlannerState state = planner({q("D")});
    ASSERT_TRUE(state.reminderEnabled());
    state.typeTime(q(c.time));
    const std::size_t before = steps();
    EXPECT_EQ(state.apply(), c.applies) << c.name;
    EXPECT_EQ(state.invalidTime(), !c.applies) << c.name;
    EXPECT_EQ(state.error(), c.applies ? std::nullopt : std::optional<QString>(kPlannerTimeMessage)) << c.name;
    if (!c.applies) {
      EXPECT_EQ(steps(), before) << c.name;
    }
  }
}

TEST_F(PlannerTest, ANewReminderMustBeLaterThanNow) {
  TaskPlannerState state = planner({q("B")});
  state.setReminderEnabled(true);
  // After chooseReminderDay(), select() sets the reminder's day instead of the planned one.
  state.chooseReminderDay();
  state.select(kToday);
  state.typeTime(q("12:00"));
  EXPECT_FALSE(state.apply()) << "the current minute is not later";
  state.typeTime(q("9pm"));
  ASSERT_TRUE(state.apply());
  const DateMention& own = *block("B").task->reminder;
  EXPECT_EQ(own.date, wallAt("Europe/Berlin", 2025, 10, 15, 21));
  EXPECT_EQ(own.timeZoneID, q("Europe/Berlin"));
  EXPECT_TRUE(own.reminder);
  // One step in total: the refused 12:00 attempt left nothing in the history, and the same state
  // could be corrected and applied again.
  EXPECT_EQ(steps(), 1u);
  const History* history =
      store().archive().history.find(historyKeyFor(store().archive().session, store().interface().browsingTasks));
  EXPECT_EQ(history->undo.back().label, q("Plan task"));
}

TEST_F(PlannerTest, AFollowingReminderMovesWithThePlannedDayAndGoesWhenItIsCleared) {
  TaskPlannerState state = planner({q("A")});
  // A is already planned for the 16th, so a reminder switched on now takes that day and follows
  // it. Moving the plan to the 18th carries the reminder along and keeps the typed 08:15.
  state.setReminderEnabled(true);
  EXPECT_TRUE(state.planning().reminderFollowsPlan);
  EXPECT_EQ(state.reminderDay(), kTomorrow);
  state.typeTime(q("08:15"));
  state.select(TaskDay{2025, 10, 18});
  EXPECT_EQ(state.reminderDay(), (TaskDay{2025, 10, 18}));
  EXPECT_EQ(state.time(), q("08:15"));

  state.chooseReminderDay();
  state.select(TaskDay{2025, 10, 19});
  EXPECT_FALSE(state.planning().reminderFollowsPlan) << "a day picked by hand stops following";
  // Picking the 19th changed the reminder alone. The plan is still the 18th, so following it again
  // brings the reminder back to that day.
  state.backToPlan();
  state.setFollowsPlan(true);
  EXPECT_EQ(state.reminderDay(), (TaskDay{2025, 10, 18}));

  // A following reminder has no day left once the plan is cleared, so it is switched off. Planning
  // a new day afterwards does not bring it back, and the task is saved without one.
  state.select(std::nullopt);
  EXPECT_FALSE(state.reminderEnabled());
  EXPECT_TRUE(state.removedFollowingReminder());
  state.select(kTomorrow);
  EXPECT_TRUE(state.removedFollowingReminder()) << "the notice stays";
  ASSERT_TRUE(state.apply());
  EXPECT_EQ(block("A").task->reminder, std::nullopt);
  EXPECT_EQ(block("A").task->planned, kTomorrow);
}

TEST_F(PlannerTest, TypedDatesApplyToTheCurrentFieldOrSayWhatToType) {
  TaskPlannerState state = planner({q("B")});
  state.setField(TaskPlannerState::Field::due);
  state.typeDate(q("next thursday please"));
  EXPECT_FALSE(state.apply());
  EXPECT_EQ(state.error(), kPlannerDateMessage);
  EXPECT_TRUE(state.invalidDate());
  // Surrounding spaces are ignored, and typing clears the old error at once, before the next
  // apply().
  state.typeDate(q("  tomorrow "));
  EXPECT_EQ(state.error(), std::nullopt);
  ASSERT_TRUE(state.apply());
  EXPECT_EQ(block("B").task->due, kTomorrow);
  EXPECT_EQ(block("B").task->planned, std::nullopt);

  // A day typed with its time of day plans that day.
  for (const char* typed : {"tomorrow 9am", "\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 9"}) {
    TaskPlannerState planned = planner({q("B")});
    planned.typeDate(QString::fromUtf8(typed));
    ASSERT_TRUE(planned.apply()) << typed;
    EXPECT_EQ(block("B").task->planned, kTomorrow) << typed;
    // Takes the day off B again, so the second phrase cannot pass on the day the first one wrote.
    planTasks(store(), {q("B")}, std::nullopt);
  }
}

TEST_F(PlannerTest, ChipRemindersAreEditedInTheirOwnZone) {
  TaskPlannerState state = planner({q("C")});
  ASSERT_TRUE(state.reminderEnabled());
  // The planner opens on the first chip; pickReminder() switches to the other, and time and zone
  // then come from that chip. Typing 8:45 therefore means 8:45 in New York, and the change is
  // written into the chip, with no separate reminder added to the task.
  EXPECT_EQ(state.inlineID(), q("c1"));
  EXPECT_EQ(state.time(), q("09:00"));
  state.pickReminder(q("c2"));
  EXPECT_EQ(state.reminderZone(), q("America/New_York"));
  EXPECT_EQ(state.time(), q("07:30"));
  EXPECT_EQ(state.zoneLabel(), q("EDT"));
  state.typeTime(q("8:45"));
  ASSERT_TRUE(state.apply());
  const Block& c = block("C");
  EXPECT_EQ(c.marks[0].dateMention->date, wallAt("Europe/Berlin", 2025, 10, 20, 9)) << "the other chip is kept";
  EXPECT_EQ(c.marks[1].dateMention->date, wallAt("America/New_York", 2025, 10, 21, 8, 45));
  EXPECT_EQ(c.marks[1].dateMention->timeZoneID, q("America/New_York"));
  ASSERT_TRUE(c.task);
  EXPECT_EQ(c.task->reminder, std::nullopt);

  TaskPlannerState off = planner({q("C")});
  off.setReminderEnabled(false);
  ASSERT_TRUE(off.apply());
  EXPECT_FALSE(block("C").marks[0].dateMention->reminder);
  EXPECT_EQ(block("C").marks.size(), 2u) << "the chip stays as a date";
}

TEST_F(PlannerTest, AReminderWhoseChipLeftTheTextBecomesTheTasksOwn) {
  TaskPlannerState state = planner({q("C")});
  // Meanwhile the chip goes (an undo, a sync change).
  Archive next = store().archive();
  Block c = *next.collection.blocks.find(q("C"));
  // Drops one placeholder along with its mark. The open planner still refers to c1, so apply() no
  // longer finds it and stores its day, 20 October, with the new time on the task itself. The
  // remaining chip c2 is not taken over in its place.
  c.text = q("c \uFFFC");
  c.marks.erase(c.marks.begin());
  next.collection.blocks.set(c.id, c);
  store().setArchive(next);

  state.typeTime(q("10:30"));
  ASSERT_TRUE(state.apply());
  const Block& planned = block("C");
  ASSERT_TRUE(planned.task && planned.task->reminder);
  EXPECT_EQ(planned.task->reminder->date, wallAt("Europe/Berlin", 2025, 10, 20, 10, 30));
  EXPECT_TRUE(planned.task->reminder->reminder);
  EXPECT_EQ(planned.task->followingInlineReminderID, std::nullopt);
}

TEST_F(PlannerTest, NothingIsWrittenWithoutAnAvailableToDo) {
  Archive next = store().archive();
  next.collection.trashBlocks.set(q("B"), Timestamp{2});
  store().setArchive(next);
  // One id is in the trash and the other was never in the library, so no task is left to write to,
  // even after a day is chosen.
  TaskPlannerState state = planner({q("B"), q("missing")});
  EXPECT_FALSE(state.canApply());
  state.select(kToday);
  EXPECT_FALSE(state.apply());
  EXPECT_EQ(steps(), 0u);
}

// The expected value is the side, true for above, followed by the greatest height. Below wins when
// it holds the full 640, even with 900 above; otherwise the roomier side wins. The height does not
// go under 120: rooms of 40 and 80 give 120 above. Two negative rooms open below, although -10 is
// more than -50.
struct PlacementCase {
  const char* name;
  double roomBelow;
  double roomAbove;
  TaskPlannerPlacement expected;
};

TEST(TaskPlannerPlacement, OpensWhereThereIsRoom) {
  const std::vector<PlacementCase> cases = {
      {"640 fit below", 678, 900, {false, 640}},     {"more room above", 200, 500, {true, 500}},
      {"a tie opens below", 300, 300, {false, 300}}, {"little room anywhere", 40, 80, {true, 120}},
      {"none at all", -50, -10, {false, 120}},
  };
  for (const PlacementCase& c : cases) {
    // An anchor 20 high; the usable area is the bounds less 12 on each side.
    const double top = 12 + 22 + c.roomAbove;
    const QRectF anchor(100, top, 30, 20);
    const QRectF bounds(0, 0, 1000, anchor.bottom() + 22 + c.roomBelow + 12);
    EXPECT_EQ(TaskPlannerPlacement::make(anchor, bounds), c.expected) << c.name;
  }
}

} // namespace task_planner_state_test

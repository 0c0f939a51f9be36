/*
 * Tests a task's planning record by itself, without a library: its JSON form, its equality and
 * what a change of plan does to its reminder. The fixture gives each test a fresh record with a
 * planned day and a reminder that follows it. setPlan is handed only the new day, so the wall time
 * and the zone come from the reminder.
 */
#include "core/tasks/TaskPlanning.h"
#include "core/foundation/JsonCoding.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

Timestamp at(int y, int mo, int d, int h, int mi, int s, const QTimeZone& zone) {
  return Timestamp::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone));
}

TEST(TaskPlanningJson, WritesOnlyTheTwoFlagsWhenNothingElseIsSet) {
  const TaskPlanning planning = TaskPlanning::make(true, std::nullopt);
  EXPECT_EQ(encodeJson(planning), QByteArray(R"({"reminderFollowsPlan":false,"standalone":true})"));

  // A null counts as a value that is not there, so the result equals a default record.
  const auto bare = decodeJson<TaskPlanning>(R"({"standalone":false,"reminderFollowsPlan":false,"completed":null})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, TaskPlanning{});
}

TEST(TaskPlanningJson, RoundTripsEveryField) {
  // The optional fields are filled, so one lost in writing or reading makes the records differ.
  TaskPlanning full = TaskPlanning::make(false, Timestamp{10.5});
  full.planned = TaskDay{2025, 3, 3};
  full.due = TaskDay{2025, 3, 9};
  full.reminder = DateMention{QStringLiteral("R"), {12}, true, QStringLiteral("Europe/Berlin")};
  full.reminderFollowsPlan = true;
  full.followingInlineReminderID = QStringLiteral("C1");
  full.completed = Timestamp{99};
  const auto json = encodeJson(full);
  ASSERT_TRUE(json);
  EXPECT_EQ(decodeJson<TaskPlanning>(*json), full);
}

TEST(TaskPlanningJson, FailsOnMissingFlagsAndMalformedNestedRecords) {
  // A damaged optional part, such as a day without its day number, fails the whole record instead
  // of being dropped.
  for (const char* json : {R"({"standalone":false})", R"({"reminderFollowsPlan":false})",
                           R"({"standalone":false,"reminderFollowsPlan":false,"planned":{"year":2025,"month":3}})",
                           R"({"standalone":false,"reminderFollowsPlan":false,"reminder":{"id":"R"}})",
                           R"({"standalone":false,"reminderFollowsPlan":false,"created":"today"})"})
    EXPECT_FALSE(decodeJson<TaskPlanning>(json)) << json;
}

TEST(TaskPlanning, RemindersDifferingOnlyInZoneAreNotEqual) {
  TaskPlanning a;
  a.reminder = DateMention{QStringLiteral("R"), {12}, true, QStringLiteral("Europe/Berlin")};
  TaskPlanning b = a;
  // Berlin and Paris show the same time, but the zone is part of the reminder and must count.
  b.reminder->timeZoneID = QStringLiteral("Europe/Paris");
  EXPECT_NE(a, b);
}

class SetPlan : public ::testing::Test {
protected:
  const QTimeZone berlin{"Europe/Berlin"};
  // Members are initialized in the order they are declared, and this initializer uses berlin, so
  // berlin must stay above it.
  TaskPlanning planning = [this] {
    TaskPlanning p;
    p.planned = TaskDay{2025, 3, 3};
    // The 45 seconds are there to be dropped when the plan moves.
    p.reminder =
        DateMention{QStringLiteral("R"), at(2025, 3, 3, 9, 30, 45, berlin), true, QStringLiteral("Europe/Berlin")};
    p.reminderFollowsPlan = true;
    p.followingInlineReminderID = QStringLiteral("C");
    return p;
  }();
};

TEST_F(SetPlan, MovesAFollowingReminderToTheSameWallTimeDroppingSeconds) {
  planning.setPlan(TaskDay{2025, 4, 10}); // across the change to summer time
  EXPECT_EQ(planning.planned, (TaskDay{2025, 4, 10}));
  ASSERT_TRUE(planning.reminder);
  // 09:30 is 08:30 UTC in March and 07:30 UTC in April. Adding 38 days of 24 hours would give
  // 10:30 in Berlin.
  EXPECT_EQ(planning.reminder->date, at(2025, 4, 10, 9, 30, 0, berlin));
  EXPECT_EQ(planning.reminder->id, QStringLiteral("R"));
  EXPECT_TRUE(planning.reminderFollowsPlan);
  EXPECT_EQ(planning.followingInlineReminderID, QStringLiteral("C"));
}

TEST_F(SetPlan, LeavesTheReminderAloneWhenItDoesNotFollow) {
  planning.reminderFollowsPlan = false;
  const auto reminder = planning.reminder;
  planning.setPlan(TaskDay{2025, 4, 10});
  EXPECT_EQ(planning.reminder, reminder);
  // Even clearing the day leaves a reminder that does not follow the plan.
  planning.setPlan(std::nullopt);
  EXPECT_EQ(planning.reminder, reminder);
  EXPECT_FALSE(planning.planned);
}

TEST_F(SetPlan, ClearingTheDayRemovesAFollowingReminder) {
  planning.setPlan(std::nullopt);
  EXPECT_FALSE(planning.planned);
  EXPECT_FALSE(planning.reminder);
  EXPECT_FALSE(planning.reminderFollowsPlan);
}

TEST_F(SetPlan, AnUnknownZoneMovesInTheSystemZone) {
  const QTimeZone system = QTimeZone::systemTimeZone();
  planning.reminder->timeZoneID = QStringLiteral("Not/AZone");
  // Start and expected result are both built in the system zone, whichever the machine has.
  planning.reminder->date = at(2025, 3, 3, 7, 15, 0, system);
  planning.setPlan(TaskDay{2025, 6, 1});
  EXPECT_EQ(planning.reminder->date, at(2025, 6, 1, 7, 15, 0, system));
}

} // namespace

// The history timeline: days, groups, summaries, scopes and search.
#include "core/activity/ActivityTimeline.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "tests/core/activity/ActivityTestTimes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmora;
using ::testing::ElementsAre;

namespace {

using velmora::test_support::kDay;
using velmora::test_support::kUtc;

// Noon (UTC) of day n after 2024-01-01.
Timestamp noon(int n, double plusSeconds = 0) {
  // 1704067200 is midnight UTC, so noon(0, -12 * 3600) gives back the start of day 0 and noon(1,
  // 1) is one second past noon on day 1. Negative seconds are allowed and move an event earlier.
  return Timestamp::fromUnixSeconds(1704067200 + n * kDay + 12 * 3600 + plusSeconds);
}

// gtest builds a new fixture for each test, so the library, the ledger and the operation counter
// start afresh and no test sees another's events. Tests record through add() and reverse(), then
// read the timeline back through groups().
class Timeline : public ::testing::Test {
protected:
  Timeline() {
    for (const char* id : {"T", "U", "V"}) {
      library.blocks.set(QString("P") + id,
                         Block::make(QString("P") + id, BlockKind::paragraph, QString("Text ") + id));
      library.thoughts.set(
          id,
          Thought{.id = id, .title = QString("Title ") + id, .titleIsUserChosen = true, .blocks = {QString("P") + id}});
    }
    // K1 and K2 are in the library but in no thought's block list. They are there so that task
    // events naming them have a block to point to; removing K1 later hides the event that names
    // it.
    for (const char* id : {"K1", "K2"}) library.blocks.set(id, Block::make(id, BlockKind::todo, id));
    library.blocks.set("S", Block::make("S", BlockKind::todo, "Water plants"));
    Workspace garden;
    garden.id = "W";
    garden.title = "Garden";
    garden.saved = true;
    library.workspaces.set("W", garden);
  }

  // Records one event under its own operation (or `operation`).
  ActivityEvent add(const ActivityTarget& target, ActivityKind kind, Timestamp time,
                    std::optional<QString> task = std::nullopt, std::optional<QString> operation = std::nullopt) {
    // The event carries the ledger's current generation, which the timeline requires before it
    // shows anything. The counter supplies "0", "1" and so on, so events added without an
    // operation are separate operations and can be undone one at a time.
    ActivityEvent event = ActivityEvent::make(operation.value_or(QString::number(next++)), ledger.policy.generation,
                                              "D", target, kind, u"Recorded", time, kUtc, std::move(task));
    appendActivity(ledger, event);
    return event;
  }
  // Reversal works on an operation, not on an event: only the operationID of what add() returned
  // is used. With redo false the operation is undone, with true it is redone.
  void reverse(const ActivityEvent& event, bool redo, Timestamp time) {
    reverseActivity(ledger, event.operationID, redo, "D", time, kUtc);
  }
  std::vector<ActivityGroup> groups(const QString& query = {}, ActivityScope scope = ActivityScope::all,
                                    const QSet<ContentRef>& matches = {}, const DayCalendar& calendar = kUtc) {
    return activityGroups(ledger, library, calendar, query, scope, matches);
  }
  // The order of the groups is kept, so ElementsAre checks the sorting along with the texts.
  std::vector<std::string> summaries(const std::vector<ActivityGroup>& result) {
    std::vector<std::string> texts;
    for (const ActivityGroup& group : result) texts.push_back(group.summary.toStdString());
    return texts;
  }

  Collection library;
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  int next = 0;
};

const ActivityTarget T = ActivityTarget::thought("T");
const ActivityTarget U = ActivityTarget::thought("U");
const ActivityTarget V = ActivityTarget::thought("V");

// Events are grouped by day and target, and the group with the latest event comes first: S at
// second 8, V at 7, U at 4, T at 2.
TEST_F(Timeline, SummariesOfOneDay) {
  add(T, ActivityKind::created, noon(0));
  add(T, ActivityKind::edited, noon(0, 1));
  add(T, ActivityKind::edited, noon(0, 2));
  add(U, ActivityKind::edited, noon(0, 3));
  add(U, ActivityKind::trashed, noon(0, 4));
  add(V, ActivityKind::edited, noon(0, 5));
  add(V, ActivityKind::completed, noon(0, 6), "K1");
  add(V, ActivityKind::completed, noon(0, 7), "K1");
  add(ActivityTarget::task("S"), ActivityKind::completed, noon(0, 8));
  // Creating outranks the later edits of T, and trashing outranks the edit of U. V completed K1
  // twice but reads "1 task completed", because distinct tasks are counted, not events.
  EXPECT_THAT(summaries(groups()), ElementsAre("Completed", "Edited \u00B7 1 task completed", "Trashed", "Created"));

  // On day 1, V completes two different tasks and gets a count of 2. U completes one and reopens
  // another, and that mix falls back to "Task activity". The day 0 groups must stay as they were,
  // below the new ones.
  add(V, ActivityKind::completed, noon(1), "K1");
  add(V, ActivityKind::completed, noon(1, 1), "K2");
  add(U, ActivityKind::completed, noon(1, 2), "K1");
  add(U, ActivityKind::reopened, noon(1, 3), "K2");
  EXPECT_THAT(summaries(groups()), ElementsAre("Task activity", "2 tasks completed", "Completed",
                                               "Edited \u00B7 1 task completed", "Trashed", "Created"));
}

TEST_F(Timeline, UndoOnTheSameDayAndOnLaterDays) {
  const ActivityEvent sameDay = add(T, ActivityKind::edited, noon(0));
  // The undo comes 60 seconds after the edit, on the same day, so both land in one group and the
  // undo decides its summary.
  reverse(sameDay, false, noon(0, 60));
  EXPECT_THAT(summaries(groups()), ElementsAre("Changes undone"));

  // Here the undo falls on the next day. It forms a group of its own there, while the edit's group
  // keeps its single event and only gains the "Later undone" note.
  const ActivityEvent edit = add(U, ActivityKind::edited, noon(1));
  reverse(edit, false, noon(2));
  std::vector<ActivityGroup> result = groups();
  ASSERT_EQ(result.size(), 3u);
  EXPECT_EQ(result[0].summary, "Changes undone");             // U, day 2: only the undo
  EXPECT_EQ(result[1].summary, "Edited \u00B7 Later undone"); // U, day 1
  EXPECT_EQ(result[1].events.size(), 1u);

  // The redo adds a third group for U on day 3. The day 1 edit loses its note because its latest
  // reversal is now a redo, but the undo on day 2 remains as history.
  reverse(edit, true, noon(3));
  EXPECT_THAT(summaries(groups()), ElementsAre("Changes redone", "Changes undone", "Edited", "Changes undone"));
}

TEST_F(Timeline, TheLatestReversalOfOneDeviceIsItsHighestSequence) {
  const ActivityEvent edit = add(T, ActivityKind::edited, noon(0));
  reverse(edit, false, noon(1));
  reverse(edit, true, noon(1)); // same time: the redo has the higher sequence
  EXPECT_EQ(groups().back().summary, "Edited");
}

TEST_F(Timeline, ScopesAndVisits) {
  add(T, ActivityKind::opened, noon(0));
  add(U, ActivityKind::opened, noon(0, 1));
  add(U, ActivityKind::edited, noon(0, 2));
  // U was both opened and edited, and the edit hides the visit in the summary. T was only opened,
  // so it reads "Opened" here and disappears in the changes scope.
  EXPECT_THAT(summaries(groups()), ElementsAre("Edited", "Opened"));
  EXPECT_THAT(summaries(groups({}, ActivityScope::changes)), ElementsAre("Edited"));
  // In the opened scope U comes back as a visit: its edit is filtered out before the summary is
  // made, so the group holds opened events alone.
  const std::vector<ActivityGroup> visits = groups({}, ActivityScope::opened);
  ASSERT_EQ(visits.size(), 2u);
  for (const ActivityGroup& group : visits) {
    EXPECT_EQ(group.summary, "Opened");
    for (const ActivityEvent& event : group.events) EXPECT_EQ(event.kind, ActivityKind::opened);
  }
}

TEST_F(Timeline, GroupFieldsKeysAndOrder) {
  // Built by hand because add() has no parameter for the workspace. The workspaceID is what gives
  // T's group the context "Garden", while U's stays empty.
  ActivityEvent inW =
      ActivityEvent::make("OPW", ledger.policy.generation, "D", T, ActivityKind::edited, u"Recorded", noon(0), kUtc);
  inW.workspaceID = "W";
  appendActivity(ledger, inW);
  add(U, ActivityKind::edited, noon(0)); // the same time as T's
  add(ActivityTarget::task("S"), ActivityKind::edited, noon(0, -10));
  add(ActivityTarget::workspace("W"), ActivityKind::renamed, noon(0, -20));
  // One import recorded in two parts, with different operations and ids but the same target and
  // day, so they form one group of two events. The members are T, U, T and then V; counting
  // distinct ones gives "3 thoughts imported", not 4.
  ActivityEvent import = ActivityEvent::make("OPI", ledger.policy.generation, "D", ActivityTarget::imported("I"),
                                             ActivityKind::imported, u"Imported", noon(0, -30), kUtc);
  import.members = std::vector<QString>{"T", "U", "T"};
  appendActivity(ledger, import);
  import.operationID = "OPI2";
  import.id = "second-part";
  import.members = std::vector<QString>{"V"};
  appendActivity(ledger, import);

  const std::vector<ActivityGroup> result = groups();
  ASSERT_EQ(result.size(), 5u);
  const Timestamp day = noon(0, -12 * 3600);
  // The key spells the day start as whole seconds followed by ".0", here "1704067200.0/". Casting
  // to an integer first keeps QString::number from using exponent form.
  const QString dayKey = QString::number(static_cast<qint64>(day.unixSeconds())) + ".0/";
  EXPECT_EQ(result[0].id, dayKey + "thought:T") << "equal times: by key";
  EXPECT_EQ(result[1].id, dayKey + "thought:U");
  EXPECT_EQ(result[0].day, day);
  EXPECT_EQ(result[0].title, "Title T") << "the current title, not the recorded one";
  EXPECT_EQ(result[0].context, "Garden");
  EXPECT_EQ(result[1].context, "");
  EXPECT_EQ(result[2].context, "Standalone task");
  EXPECT_EQ(result[2].title, "Water plants");
  EXPECT_EQ(result[3].context, "Workspace");
  EXPECT_EQ(result[3].summary, "Renamed");
  EXPECT_EQ(result[4].context, "3 thoughts imported");
  EXPECT_EQ(result[4].title, "Imported from Notion");
  EXPECT_EQ(result[4].events.size(), 2u);
  EXPECT_EQ(result[4].latest(), noon(0, -30));
  EXPECT_FALSE(result[0].matchedBlockID);

  // Pins the exact text of the keys: one decimal place, a minus sign before 1970, and plain digits
  // even for 1e17. An imported target is written as "import:".
  EXPECT_EQ(activityGroupKey(Timestamp::fromUnixSeconds(86400), T), "86400.0/thought:T");
  EXPECT_EQ(activityGroupKey(Timestamp::fromUnixSeconds(1700006400), ActivityTarget::task("S")), "1700006400.0/task:S");
  EXPECT_EQ(activityGroupKey(Timestamp::fromUnixSeconds(-86400), ActivityTarget::imported("I")), "-86400.0/import:I");
  EXPECT_EQ(activityGroupKey(Timestamp::fromUnixSeconds(1e17), ActivityTarget::workspace("W")),
            "100000000000000000.0/workspace:W");
}

TEST_F(Timeline, OnlyCurrentGenerationAndContentStillHeld) {
  EXPECT_TRUE(groups().empty());
  add(T, ActivityKind::edited, noon(0));
  add(U, ActivityKind::completed, noon(0, 1), "K1");
  add(V, ActivityKind::edited, noon(0, 2));
  // Three ways for content to go: V is only marked as trashed, T is removed from the library, and
  // U stays but loses the block its event names. Only V's group is left.
  Thought trashed = *library.thoughts.find("V");
  trashed.trashed = Timestamp{1};
  library.thoughts.set("V", trashed);
  library.thoughts.remove("T");
  library.blocks.remove("K1");
  const std::vector<ActivityGroup> result = groups();
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].target, V) << "trashed still shows; deleted thought and task block do not";

  clearActivityLedger(ledger, Timestamp{5});
  // This event belongs to the "initial" generation and goes straight into ledger.events, past
  // appendActivity, so its sequence and epoch are filled in by hand. V is still in the library, so
  // only the generation can keep the event out.
  ActivityEvent old = ActivityEvent::make("OLD", "initial", "D", V, ActivityKind::edited, u"x", noon(1), kUtc);
  old.sequence = 1;
  old.captureEpoch = "initial";
  ledger.events.set(old.id, old); // placed as the replica would
  EXPECT_TRUE(groups().empty());
}

TEST_F(Timeline, Search) {
  add(T, ActivityKind::edited, noon(0));
  add(U, ActivityKind::edited, noon(0, 1));
  const ActivityEvent undone = add(V, ActivityKind::edited, noon(0, 2));
  reverse(undone, false, noon(0, 3));
  add(ActivityTarget::workspace("W"), ActivityKind::renamed, noon(0, 4));

  // Five events make four groups, because V's edit and its undo share a day.
  EXPECT_EQ(groups(" \n\t ").size(), 4u) << "a blank query is no search";

  // By title, ignoring case and diacritics.
  library.thoughts.set("T", Thought{.id = "T", .title = "Café notes", .titleIsUserChosen = true, .blocks = {"PT"}});
  std::vector<ActivityGroup> found = groups("CAFE");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].target, T);
  EXPECT_FALSE(found[0].currentWritingMatch);

  // Found through the writing search only, or both ways.
  found = groups("cafe", ActivityScope::all, {ContentRef::thought("T"), ContentRef::thought("U")});
  // T matches by title and through the given matches, and the title wins, so its flag stays false.
  // U is found through the matches alone and is flagged. U comes first because its edit is one
  // second later.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].target, U);
  EXPECT_TRUE(found[0].currentWritingMatch);
  EXPECT_FALSE(found[1].currentWritingMatch);

  // The kind titles of every event take part, counted or not.
  found = groups("undone");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].target, V);
  EXPECT_EQ(found[0].summary, "Changes undone");

  // A workspace group is dropped by a query its texts lack, whatever the matches.
  EXPECT_TRUE(groups("zzz", ActivityScope::all, {ContentRef::thought("W")}).empty());
  EXPECT_EQ(groups("garden").size(), 1u);
  // A query spanning two of the texts matches across the line between them.
  EXPECT_EQ(groups("Garden\nWorkspace").size(), 1u);
}

TEST_F(Timeline, DaysFollowTheViewersCalendar) {
  // 20:30 UTC on day 0 is 10:30 the next morning at UTC+14.
  const Timestamp evening = noon(0, 8.5 * 3600);
  add(T, ActivityKind::edited, evening);
  const DayCalendar farEast(QTimeZone("Pacific/Kiritimati"));
  const std::vector<ActivityGroup> here = groups();
  // The same ledger is read through a second calendar. The event was recorded with the UTC
  // calendar, yet the grouping follows the calendar passed in.
  const std::vector<ActivityGroup> there = groups({}, ActivityScope::all, {}, farEast);
  ASSERT_EQ(here.size(), 1u);
  ASSERT_EQ(there.size(), 1u);
  EXPECT_EQ(here[0].day, noon(0, -12 * 3600));
  // Midnight of 2 January at UTC+14 is 10:00 UTC on 1 January: noon of day 1, less 12 hours, less
  // 14. As the key contains the day's start, the same event gets a different group id for each
  // viewer.
  EXPECT_EQ(there[0].day, noon(1, -12 * 3600 - 14 * 3600));
  EXPECT_EQ(there[0].id, activityGroupKey(there[0].day, T));
  EXPECT_NE(there[0].id, here[0].id);
}

} // namespace

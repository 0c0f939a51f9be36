// Building events (ids, day numbers, title cuts) and what a target says about
// the library (whether it exists, its title).
#include "core/activity/ActivityEvent.h"
#include "core/foundation/Graphemes.h"
#include "core/model/Collection.h"
#include "tests/core/activity/ActivityTestTimes.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

using velmora::test_support::kDay;
using velmora::test_support::kUtc;

Timestamp unix(double seconds) {
  return Timestamp::fromUnixSeconds(seconds);
}

ActivityEvent made(Timestamp time, const DayCalendar& calendar, std::optional<QString> taskID = std::nullopt) {
  return ActivityEvent::make("OP", "G", "D", ActivityTarget::thought("T"), ActivityKind::edited, u"Title", time,
                             calendar, std::move(taskID));
}

TEST(ActivityEventMaking, IdJoinsOperationTargetKindTaskAndLocalDay) {
  const DayCalendar utc(QTimeZone::utc());
  const Timestamp day20000 = unix(20000 * kDay + 3600);
  EXPECT_EQ(made(day20000, utc).id, QStringLiteral("OP/thought:T/edited//20000"));
  EXPECT_EQ(made(day20000, utc, "B").id, QStringLiteral("OP/thought:T/edited/B/20000"));

  const ActivityEvent event = made(day20000, utc, "B");
  EXPECT_EQ(event.operationID, "OP");
  EXPECT_EQ(event.generation, "G");
  EXPECT_EQ(event.deviceID, "D");
  EXPECT_EQ(event.taskID, "B");
  EXPECT_EQ(event.time, day20000);
  EXPECT_FALSE(event.sequence || event.captureEpoch || event.scheduledDay || event.previousTitle || event.taskTitle ||
               event.workspaceID || event.workspaceTitle || event.members || event.reverses);
}

TEST(ActivityEventMaking, DayNumberFollowsTheLocalDayAndRoundsDown) {
  struct Case {
    const char* name;
    QTimeZone zone;
    double unixSeconds;
    const char* dayPart;
    int offset;
  } cases[] = {
      // 00:30 local, two hours east of UTC, is 22:30 UTC of the day before.
      {"east, after local midnight", QTimeZone(7200), 20000 * kDay - 1800, "/20000", 7200},
      {"east, before local midnight", QTimeZone(7200), 20000 * kDay - 7200 - 1, "/19999", 7200},
      {"west, evening", QTimeZone(-5 * 3600), 20000 * kDay + 3600, "/19999", -18000},
      {"before 1970", QTimeZone::utc(), -3600, "/-1", 0},
      {"1970-01-01 00:00", QTimeZone::utc(), 0, "/0", 0},
      {"a whole day before 1970", QTimeZone::utc(), -kDay, "/-1", 0},
  };
  for (const Case& c : cases) {
    const ActivityEvent event = made(unix(c.unixSeconds), DayCalendar(c.zone));
    EXPECT_TRUE(event.id.endsWith(QLatin1String(c.dayPart))) << c.name << " " << event.id.toStdString();
    EXPECT_EQ(event.offset, c.offset) << c.name;
  }

  const ActivityEvent berlin = made(unix(20000 * kDay), DayCalendar(QTimeZone("Europe/Berlin")));
  EXPECT_EQ(berlin.zone, QStringLiteral("Europe/Berlin"));
  EXPECT_EQ(berlin.offset, 7200); // summer time in September
}

TEST(ActivityEventMaking, TitlesAreCutToTheirFirst320Characters) {
  QString accented;
  for (int i = 0; i < 400; ++i) accented += QStringLiteral("e\u0301"); // one character, two code units
  const ActivityEvent event = ActivityEvent::make("OP", "G", "D", ActivityTarget::thought("T"), ActivityKind::edited,
                                                  accented, unix(0), DayCalendar(QTimeZone::utc()), "B", accented);
  EXPECT_EQ(graphemeCount(event.title), 320);
  EXPECT_EQ(event.title, accented.left(640));
  EXPECT_EQ(event.taskTitle, accented.left(640));
  EXPECT_EQ(made(unix(0), DayCalendar(QTimeZone::utc()), "B").taskTitle, std::nullopt);
  EXPECT_EQ(cutActivityTitle(u"short"), QStringLiteral("short"));
}

Collection smallLibrary() {
  Collection library;
  Block paragraph = Block::make("P", BlockKind::paragraph, "Morning pages");
  Block blank = Block::make("BLANK", BlockKind::todo, " \n\t ");
  Block task = Block::make("TASK", BlockKind::todo, "  Call the bank\n");
  for (Block* block : {&paragraph, &blank, &task}) library.blocks.set(block->id, *block);
  Thought titled{.id = "T1", .title = "Notes", .titleIsUserChosen = true, .blocks = {"P"}};
  Thought untitled{.id = "T2", .blocks = {"P"}};
  Thought empty{.id = "T3"};
  Thought trashed{.id = "T4", .title = "Old", .titleIsUserChosen = true, .blocks = {"P"}, .trashed = Timestamp{5}};
  for (Thought* thought : {&titled, &untitled, &empty, &trashed}) library.thoughts.set(thought->id, *thought);
  Workspace named;
  named.id = "W1";
  named.title = "Plans";
  Workspace spaced = named;
  spaced.id = "W2";
  spaced.title = " ";
  Workspace blankTitle = named;
  blankTitle.id = "W3";
  blankTitle.title = "";
  for (Workspace* workspace : {&named, &spaced, &blankTitle}) library.workspaces.set(workspace->id, *workspace);
  return library;
}

TEST(ActivityTargetLookup, ExistsAndTitleWithTheirFallbacks) {
  const Collection library = smallLibrary();
  struct Case {
    ActivityTarget target;
    bool exists;
    const char* title;
  } cases[] = {
      {ActivityTarget::thought("T1"), true, "Notes"},
      {ActivityTarget::thought("T2"), true, "Morning pages"}, // no title: the preview
      {ActivityTarget::thought("T3"), true, "Untitled thought"},
      {ActivityTarget::thought("T4"), true, "Old"}, // in the trash, still there
      {ActivityTarget::thought("GONE"), false, "Untitled thought"},
      {ActivityTarget::task("TASK"), true, "Call the bank"},
      {ActivityTarget::task("BLANK"), true, "Untitled task"},
      {ActivityTarget::task("P"), true, "Morning pages"}, // any block kind exists
      {ActivityTarget::task("GONE"), false, "Untitled task"},
      {ActivityTarget::workspace("W1"), true, "Plans"},
      {ActivityTarget::workspace("W2"), true, " "},
      {ActivityTarget::workspace("W3"), true, "Untitled workspace"},
      {ActivityTarget::workspace("GONE"), false, "Untitled workspace"},
      {ActivityTarget::imported("I"), true, "Imported from Notion"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.target.exists(library), c.exists) << c.target.id().toStdString();
    EXPECT_EQ(c.target.title(library), QString::fromUtf8(c.title)) << c.target.id().toStdString();
  }
}

} // namespace

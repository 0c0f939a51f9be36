// The history session: its write rule, jumps, restores and resets, the
// rail's scroll reports, the keyboard's row and day steps, and scrubbing
// deleted writing out of a snapshot.
#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/ActivitySnapshotScrub.h"
#include "Velmora/library/LocalSearchIndex.h"

#include "core/model/Collection.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Drives an ActivitySession on a clock the tests set by hand and reads the outcome from state().
// The fixture collects what the session sends out: anchors handed to the save callback, changed
// signals and viewport signals, so a test can tell a silent write from a published one. Days are
// plain numbers, and day 30 is today throughout. The final test needs no session: it runs
// scrubActivitySnapshot on a hand-made snapshot and a small library.
const DayCalendar kSessionUtc{QTimeZone::utc()};

// Counts from 1 June 2026, so sessionDay(0) is the start of that day, sessionDay(30) the start of
// 1 July, and numbers above 30 lie in the future for the fixture's clock.
Timestamp sessionDay(int days) {
  return kSessionUtc.startOf(QDate(2026, 6, 1).addDays(days));
}

// The id is overwritten after make so a test can name the event, for example "e1" with operation
// "op-e1". The workspace title is set only along with a workspace id, which lets the scrub test
// check that both disappear together.
ActivityEvent sessionEvent(const QString& id, Timestamp time, std::optional<QString> taskID = {},
                           std::optional<QString> workspaceID = {}) {
  ActivityEvent event = ActivityEvent::make("op-" + id, "initial", "device", ActivityTarget::thought("T1"),
                                            ActivityKind::edited, u"Notes", time, kSessionUtc, taskID);
  event.id = id;
  event.workspaceID = workspaceID;
  if (workspaceID) event.workspaceTitle = "Garden";
  return event;
}

// Context and summary are always filled, so an empty one after a scrub was emptied by the scrub.
// The session tests leave the events out because they need only the id and the day.
ActivityGroup sessionGroup(const QString& id, Timestamp day, ActivityTarget target = ActivityTarget::thought("T1"),
                           std::vector<ActivityEvent> events = {}) {
  ActivityGroup group;
  group.id = id;
  group.day = day;
  group.target = std::move(target);
  group.title = "Notes";
  group.context = "Garden";
  group.summary = "Edited";
  group.events = ActivityEventList(std::move(events));
  return group;
}

class HistorySessionTest : public ::testing::Test {
protected:
  // Viewport signals are counted apart from changed, because a scroll report is expected to raise
  // the first without the second.
  HistorySessionTest() {
    session.setSaveAnchor([this](Timestamp anchor) { saved.push_back(anchor); });
    QObject::connect(&session, &ActivitySession::changed, &session, [this] { ++changes; });
    QObject::connect(&session.viewportNavigation(), &HistoryViewportNavigation::valueChanged,
                     &session.viewportNavigation(), [this] { ++published; });
  }

  // Each call gives the groups a fresh groupsVersion, so a second load within one test counts as
  // new content and entries() has to answer from it.
  void load(QList<ActivityGroup> groups) {
    session.write([&](ActivitySnapshot& s) {
      s.groups = std::move(groups);
      s.groupsVersion = QUuid::createUuid();
      s.loaded = true;
    });
  }

  // Ten in the morning rather than midnight: an anchor equal to sessionDay(30) then shows that the
  // session cut the time down to the start of the day.
  ManualClock clock{sessionDay(30).adding(10 * 3600)};
  FixedZone zone{QTimeZone::utc()};
  LocalSearchIndex search;
  // Built from the clock, zone and search above it. Members are initialised in the order they are
  // declared, so those three must stay in front.
  ActivitySession session{clock, zone, search};
  std::vector<Timestamp> saved;
  int changes = 0;
  int published = 0;
};

TEST_F(HistorySessionTest, StartsAnchoredTodayOnTheOverviewWithNothingLoaded) {
  EXPECT_EQ(session.state().anchor, sessionDay(30));
  EXPECT_FALSE(session.state().day);
  EXPECT_FALSE(session.state().loaded);
  EXPECT_TRUE(session.viewportNavigation().value().atLatest);
}

TEST_F(HistorySessionTest, AnEqualViewportValuePublishesNothing) {
  HistoryViewportNavigation navigation;
  int count = 0;
  QObject::connect(&navigation, &HistoryViewportNavigation::valueChanged, &navigation, [&] { ++count; });
  // A new navigation already holds no day and the latest end, so this first update repeats the
  // value and must stay silent.
  navigation.update(std::nullopt, true);
  EXPECT_EQ(count, 0);
  navigation.update(sessionDay(3), true);
  navigation.update(sessionDay(3), true);
  EXPECT_EQ(count, 1);
  // The day is the same as before; a change of the flag alone is enough to publish.
  navigation.update(sessionDay(3), false);
  EXPECT_EQ(count, 2);
}

TEST_F(HistorySessionTest, ScrollReportsWriteInPlaceAndPublishOnlyTheVisibleDayOrLatestEnd) {
  const HistoryRailLayout layout({{sessionDay(0), std::nullopt}, {sessionDay(1), std::nullopt}});
  // The visible day goes from none to day 0, which is worth one publication and one saved anchor.
  session.recordViewport(0, 300, false, layout);
  EXPECT_EQ(session.state().scrollID, sessionDay(0));
  EXPECT_EQ(session.state().railOffset, 0);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(saved, std::vector<Timestamp>{sessionDay(0)});

  // Ten further along the rail is still day 0, so only railOffset is written. The count of changes
  // covers both reports: neither raised the changed signal.
  session.recordViewport(10, 300, false, layout);
  EXPECT_EQ(session.state().railOffset, 10);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(changes, 0);
  // The anchor itself moves only at the next jump or load.
  EXPECT_EQ(session.state().anchor, sessionDay(30));

  // While a day is open, rail reports are ignored. The report of 300 below must leave the offset
  // at 10 and the scroll place at day 0.
  session.write([](ActivitySnapshot& s) { s.day = sessionDay(1); });
  session.recordViewport(300, 300, true, layout);
  EXPECT_EQ(session.state().railOffset, 10);
  EXPECT_EQ(session.state().scrollID, sessionDay(0));
}

TEST_F(HistorySessionTest, JumpAnchorsAtTheDayStartNeverAfterTodayAndAsksTheRailToScroll) {
  const QUuid before = session.state().scrollRequest;
  // Asks for 23:00 on day 12 and gets the start of day 12. The old railOffset is cleared so it
  // cannot compete with the new scrollID, and a new scrollRequest id marks the jump as a fresh
  // request.
  session.jump(sessionDay(12).adding(23 * 3600));
  EXPECT_EQ(session.state().anchor, sessionDay(12));
  EXPECT_EQ(session.state().scrollID, sessionDay(12));
  EXPECT_FALSE(session.state().railOffset);
  EXPECT_NE(session.state().scrollRequest, before);

  // Day 45 is after today, so it is held back to day 30. The save callback gets the corrected day
  // as well, not the one asked for.
  session.jump(sessionDay(45));
  EXPECT_EQ(session.state().anchor, sessionDay(30));
  EXPECT_EQ(saved, (std::vector<Timestamp>{sessionDay(12), sessionDay(30)}));
  EXPECT_FALSE(session.state().loaded);
}

TEST_F(HistorySessionTest, RestoreTakesTheSnapshotAsSavedAndResetForgetsEverything) {
  load({sessionGroup("a", sessionDay(30))});
  session.setError(QStringLiteral("failed"));
  // A copy taken after the load, so it carries loaded as true. Query and selection are then
  // changed on the copy alone, which makes it differ from the session until restore.
  ActivitySnapshot kept = session.snapshot();
  kept.query = "plan";
  kept.selection = "a";
  const QUuid request = session.requestID();
  const QUuid refresh = session.refresh();

  // Restoring takes a new request id and drops the error but keeps the refresh id; the reset
  // further down changes the refresh id too.
  session.restore(kept);
  EXPECT_EQ(session.state(), kept);
  EXPECT_NE(session.requestID(), request);
  EXPECT_EQ(session.refresh(), refresh);
  EXPECT_FALSE(session.error());
  EXPECT_TRUE(session.state().loaded);

  session.reset();
  EXPECT_TRUE(session.state().groups.isEmpty());
  EXPECT_TRUE(session.state().query.isEmpty());
  EXPECT_FALSE(session.state().loaded);
  EXPECT_NE(session.refresh(), refresh);
}

TEST_F(HistorySessionTest, EntriesFollowTheGroupsVersion) {
  // Group b sits between the two groups of day 30 to show that entries() picks by day and keeps
  // the order of the list: a, then c.
  load({sessionGroup("a", sessionDay(30)), sessionGroup("b", sessionDay(29)), sessionGroup("c", sessionDay(30))});
  ASSERT_EQ(session.entries(sessionDay(30)).size(), 2u);
  EXPECT_EQ(session.entries(sessionDay(30))[1]->id, "c");
  load({sessionGroup("d", sessionDay(30))});
  ASSERT_EQ(session.entries(sessionDay(30)).size(), 1u);
  EXPECT_EQ(session.entries(sessionDay(30))[0]->id, "d");
  EXPECT_TRUE(session.entries(sessionDay(2)).empty());
}

TEST_F(HistorySessionTest, SelectRowStepsWithinTheShownDay) {
  load({sessionGroup("a", sessionDay(30)), sessionGroup("b", sessionDay(30)), sessionGroup("c", sessionDay(30)),
        sessionGroup("x", sessionDay(29))});
  // Inside the day a step stops at either end. With no selection, or with one from another day
  // such as x, a step forward starts at the first row and a step back at the last. No day is open,
  // so the day shown is the anchor's, day 30. The last case must end on "c", since the check after
  // the jump relies on it.
  const struct {
    std::optional<QString> from;
    int step;
    QString expected;
  } cases[] = {{std::nullopt, 1, "a"}, {std::nullopt, -1, "c"}, {"a", -1, "a"}, {"c", 1, "c"},
               {"a", 1, "b"},          {"x", 1, "a"},           {"x", -1, "c"}};
  for (const auto& c : cases) {
    session.write([&](ActivitySnapshot& s) { s.selection = c.from; });
    session.selectRow(c.step);
    EXPECT_EQ(session.state().selection, c.expected) << c.from.value_or("none").toStdString() << c.step;
  }
  // In the overview only the selection moves; rowID belongs to the list of an open day.
  EXPECT_FALSE(session.state().rowID);

  // A day without entries changes nothing, not even the selection.
  session.jump(sessionDay(20));
  session.selectRow(1);
  EXPECT_EQ(session.state().selection, "c");

  // With a day open the day list follows the selection.
  session.write([](ActivitySnapshot& s) { s.day = sessionDay(29); });
  // The selection is still "c", which is not on day 29, so the step forward takes that day's first
  // row. The groups must have outlived the jump for x to be found.
  session.selectRow(1);
  EXPECT_EQ(session.state().selection, "x");
  EXPECT_EQ(session.state().rowID, "x");
}

TEST_F(HistorySessionTest, MoveDayCrossesACollapsedRunInOneStepAndStepsADayPastTheEnds) {
  // Days 21 to 27 form one collapsed run, which is addressed by its first day. From 28 the steps
  // back therefore give 21, 20 and then 19, a plain day before the first slot; one step forward
  // returns to 20.
  const std::vector<HistoryRailSlot> slots = {
      {sessionDay(20), {}}, {sessionDay(21), sessionDay(27)}, {sessionDay(28), {}}, {sessionDay(29), {}}};
  session.jump(sessionDay(28));
  session.moveDay(-1, slots);
  EXPECT_EQ(session.state().scrollID, sessionDay(21));
  session.moveDay(-1, slots);
  EXPECT_EQ(session.state().scrollID, sessionDay(20));
  session.moveDay(-1, slots);
  EXPECT_EQ(session.state().scrollID, sessionDay(19));
  session.moveDay(1, slots);
  EXPECT_EQ(session.state().scrollID, sessionDay(20));

  // Day 29 is the last slot, so the next step leaves the list for day 30, and the step after that
  // is held at today.
  session.jump(sessionDay(29));
  session.moveDay(1, slots);
  EXPECT_EQ(session.state().scrollID, sessionDay(30));
  session.moveDay(1, slots);
  EXPECT_EQ(session.state().scrollID, sessionDay(30)) << "never after today";
}

TEST_F(HistorySessionTest, FiltersAndDetailsWriteTheirFields) {
  session.write([](ActivitySnapshot& s) {
    s.loaded = true;
    s.selection = "a";
  });
  // A new query makes the loaded groups and the selection out of date, so both are dropped with
  // it.
  session.setQuery("plan");
  EXPECT_EQ(session.state().query, "plan");
  EXPECT_FALSE(session.state().selection);
  EXPECT_FALSE(session.state().loaded);

  // With a day open, query() and scope() answer from dayQuery and dayScope; the overview keeps its
  // own pair, still "plan" here.
  session.write([](ActivitySnapshot& s) {
    s.day = sessionDay(3);
    s.dayQuery = "x";
    s.dayScope = ActivityScope::opened;
  });
  EXPECT_EQ(session.query(), "x");
  EXPECT_EQ(session.scope(), ActivityScope::opened);
  session.showAllForDay();
  EXPECT_FALSE(session.filtered());
  EXPECT_EQ(session.state().query, "plan") << "the overview's filters stay";

  // A group that was never raised reads 50, and two raises bring it to 150.
  EXPECT_EQ(session.detailLimit("g"), 50);
  session.raiseDetailLimit("g");
  session.raiseDetailLimit("g");
  EXPECT_EQ(session.detailLimit("g"), 150);

  session.changeDetailDay(-1);
  EXPECT_EQ(session.state().day, sessionDay(2));
  session.recordDetailPosition("row", sessionDay(2));
  // Day 2 is open, so a position reported for day 5 is dropped and rowID stays "row".
  session.recordDetailPosition("other", sessionDay(5));
  EXPECT_EQ(session.state().rowID, "row");
}

TEST(ActivitySnapshotScrubTest, DeletedWritingLeavesPlaceholdersAndLosesItsTasksAndWorkspaces) {
  // Holds only thought T1, block K1 and workspace W. T9, K9 and W9 below have no entry and stand
  // for deleted writing.
  Collection library;
  library.thoughts.set("T1", Thought{.id = "T1", .title = "Notes"});
  library.blocks.set("K1", Block::make("K1", BlockKind::todo, "Buy milk"));
  Workspace garden;
  garden.id = "W";
  library.workspaces.set("W", garden);

  const Timestamp day = sessionDay(0);
  ActivitySnapshot snapshot;
  // One group for each kind of loss: a missing target, a missing task on one event, and a missing
  // workspace on one event.
  snapshot.groups = {
      sessionGroup("gone", day, ActivityTarget::thought("T9"), {sessionEvent("e0", day)}),
      sessionGroup(
          "kept", day, ActivityTarget::thought("T1"),
          {sessionEvent("e1", day, QString("K1")), sessionEvent("e2", day, QString("K9")), sessionEvent("e3", day)}),
      sessionGroup("room", day, ActivityTarget::thought("T1"),
                   {sessionEvent("e4", day, {}, QString("W9")), sessionEvent("e5", day, {}, QString("W"))}),
  };
  snapshot.groups[0].matchedBlockID = "P";
  const QUuid version = snapshot.groupsVersion;
  scrubActivitySnapshot(snapshot, library);

  // The group keeps its position and id but gives up its title, events, context and summary, so no
  // text of the deleted item remains in those fields.
  const ActivityGroup& gone = snapshot.groups[0];
  EXPECT_EQ(gone.id, "gone");
  EXPECT_EQ(gone.title, "Unavailable item");
  EXPECT_TRUE(gone.events.empty());
  EXPECT_TRUE(gone.context.isEmpty());
  EXPECT_TRUE(gone.summary.isEmpty());
  EXPECT_EQ(gone.matchedBlockID, "P");

  // An event whose task is missing goes entirely, here e2 with K9. e3 never named a task and
  // stays.
  const ActivityGroup& kept = snapshot.groups[1];
  ASSERT_EQ(kept.events.size(), 2u);
  EXPECT_EQ(kept.events[0].id, "e1");
  EXPECT_EQ(kept.events[1].id, "e3");
  EXPECT_EQ(kept.context, "Garden");

  // A missing workspace costs the event only its workspace id and title, so e4 stays while e5
  // keeps W. The group's context is emptied as well, but its summary is not.
  const ActivityGroup& room = snapshot.groups[2];
  ASSERT_EQ(room.events.size(), 2u);
  EXPECT_FALSE(room.events[0].workspaceID);
  EXPECT_FALSE(room.events[0].workspaceTitle);
  EXPECT_EQ(room.events[1].workspaceID, "W");
  EXPECT_TRUE(room.context.isEmpty());
  EXPECT_EQ(room.summary, "Edited");
  // The scrub edits the groups in place, so it must also renew groupsVersion for anything that
  // follows that value.
  EXPECT_NE(snapshot.groupsVersion, version);
}

} // namespace
} // namespace velmora

// The store's side of the ledger with the real ledger behind it: steps,
// undo, visits, the settings and permanent deletion.
#include "ActivityTestSupport.h"

#include "Velmora/store/ActivityRecording.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/WorkspaceOpening.h"
#include "Velmora/store/WorkspaceTrash.h"

#include "core/foundation/Identifiers.h"

#include <QElapsedTimer>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;

// Changes a sample library through the store's own operations, typing, opening, undoing and
// deleting, and reads back the events the ledger holds. Time and delayed saves move only when a
// test advances them, so merging of typing and pending saves can be checked exactly. Opening goes
// through the context, which shares its navigation with the Back and Forward test. The last test
// uses a read-only store and expects no change at all.
class StoreActivity : public ::testing::Test {
protected:
  void SetUp() override { store = &library.open(sampleArchive(library.clock.now())); }

  // Gives each event as its kind and target id, such as "opened thought:T2", in the order
  // library.events() returns them. The prefix is part of the target's id.
  std::vector<std::string> described() const {
    std::vector<std::string> texts;
    for (const ActivityEvent& event : library.events())
      texts.push_back(std::string(rawString(event.kind)) + " " + event.target.id().toStdString());
    return texts;
  }

  ActivityStore library;
  AppStore* store = nullptr;
  NavigationHistory navigation;
  // Initialised with the navigation, which therefore has to be declared above it.
  OpeningContext context{navigation, {}};
};

TEST_F(StoreActivity, TypingThenUndoRecordsTheEditAndItsReversal) {
  typeInto(*store, "P1", "First words!");
  library.clock.advance(1);
  typeInto(*store, "P1", "First words!!"); // merges into the same step
  library.clock.advance(5);
  store->transactions().undo();

  const std::vector<ActivityEvent> events = library.events();
  // Two events, not three: both typings ended up in one step, so there is one edit and one undo of
  // it.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ActivityKind::edited);
  EXPECT_EQ(events[0].target, ActivityTarget::thought("T1"));
  EXPECT_EQ(events[0].zone, "Europe/Berlin");
  EXPECT_EQ(events[1].kind, ActivityKind::undone);
  // An undo is an operation with its own id and points at the edit through reverses.
  EXPECT_EQ(events[1].reverses, events[0].operationID);
  EXPECT_NE(events[1].operationID, events[0].operationID);
  EXPECT_EQ(events[1].deviceID, store->activityDeviceID());
  EXPECT_TRUE(readsAsUuid(store->activityDeviceID()));

  store->transactions().redo();
  EXPECT_EQ(library.events().back().kind, ActivityKind::redone);
}

TEST_F(StoreActivity, OnceTheIndexIsBuiltUndoReadsItAndGivesTheSameEvents) {
  typeInto(*store, "P2", "Second words!");
  // The wait ends after ten seconds, so an index that never gets ready fails the assertion below
  // instead of hanging the run.
  QElapsedTimer waited;
  waited.start();
  while (!library.neighbours.ledger().indexReady() && waited.elapsed() < 10000) QThread::yieldCurrentThread();
  ASSERT_TRUE(library.neighbours.ledger().indexReady());

  // Changes made since the index was built are caught up with.
  library.clock.advance(60);
  // Closes the first edit. With the minute that has passed, the typing into P1 becomes a step of
  // its own rather than part of the earlier one.
  store->commitOpenEditors();
  typeInto(*store, "P1", "First words!");
  library.clock.advance(5);
  store->transactions().undo();
  const std::vector<ActivityEvent> events = library.events();
  // The edits of P2 and P1, then the undo. It must name the P1 edit, which was made after the
  // index was ready, so an answer from the index as first built would not do.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].kind, ActivityKind::undone);
  EXPECT_EQ(events[2].target, ActivityTarget::thought("T1"));
  EXPECT_EQ(events[2].reverses, events[1].operationID);
}

TEST_F(StoreActivity, OpeningABlockRecordsAVisitToItsThought) {
  // P2 is a block of T2, and the visit is recorded for the thought, under the thought's title.
  open(*store, context, ContentRef::block("P2"), OpenRequest{});
  EXPECT_THAT(described(), ElementsAre("opened thought:T2"));
  EXPECT_EQ(library.events()[0].title, "Ideas");

  // S is a task, so the visit is recorded for the task itself and not for a thought around it.
  recordActivityOpen(*store, ContentRef::block("S"));
  recordActivityOpen(*store, ContentRef::block("Q"));      // a loose paragraph: nothing
  recordActivityOpen(*store, ContentRef::thought("GONE")); // nothing
  EXPECT_THAT(described(), ElementsAre("opened thought:T2", "opened task:S"));
}

TEST_F(StoreActivity, GoingBackRecordsTheVisitOfThePlaceShownAgain) {
  open(*store, context, ContentRef::thought("T2"), OpenRequest{});
  openWorkspace(*store, context, "W");
  // False goes back, to T2, and true goes forward again, to W. Each shows a place anew and so adds
  // a visit, giving four in all.
  traverseNavigation(*store, navigation, false);
  traverseNavigation(*store, navigation, true);
  EXPECT_THAT(described(),
              ElementsAre("opened thought:T2", "opened workspace:W", "opened thought:T2", "opened workspace:W"));
}

TEST_F(StoreActivity, TheCurrentSavedWorkspaceGoesWithAVisit) {
  // Ten characters more than the 320 that an event keeps of a workspace title, so the cut shows in
  // the comparison below.
  QString longTitle(330, u'g');
  Archive renamed = store->archive();
  Workspace garden = *renamed.collection.workspaces.find("W");
  garden.title = longTitle;
  renamed.collection.workspaces.set("W", garden);
  store->setArchive(renamed);

  openWorkspace(*store, context, "W");
  // Names only the thought; the workspace on the event comes from the one the store has open, W at
  // this point.
  recordActivity(*store, ActivityTarget::thought("T1"), ActivityKind::opened);
  openWorkspace(*store, context, "X");
  recordActivity(*store, ActivityTarget::thought("T2"), ActivityKind::opened);

  EXPECT_THAT(described(),
              ElementsAre("opened workspace:W", "opened thought:T1", "opened workspace:X", "opened thought:T2"));
  const std::vector<ActivityEvent> events = library.events();
  for (const ActivityEvent& inGarden : {events[0], events[1]}) {
    EXPECT_EQ(inGarden.workspaceID, "W");
    EXPECT_EQ(inGarden.workspaceTitle, longTitle.left(320));
  }
  for (const ActivityEvent& exploring : {events[2], events[3]})
    EXPECT_FALSE(exploring.workspaceID || exploring.workspaceTitle) << "an exploring workspace is not remembered";
}

TEST_F(StoreActivity, RecordingOffStillSavesAMissingTargetDoesNot) {
  setActivityRecording(*store, false);
  EXPECT_FALSE(library.ledger().policy.enabled);
  // Lets the save caused by the settings change run out, so the count after the next step starts
  // from zero.
  library.delays.advance(std::chrono::seconds(1));
  ASSERT_EQ(library.delays.pending(), 0);

  recordActivity(*store, ActivityTarget::thought("T1"), ActivityKind::opened);
  EXPECT_TRUE(library.ledger().events.empty());
  EXPECT_EQ(library.delays.pending(), 2) << "the save and its longest wait are scheduled all the same";
  library.delays.advance(std::chrono::seconds(1));

  setActivityRecording(*store, true);
  library.delays.advance(std::chrono::seconds(1));
  // Taken once recording is on again and its save is done. A target that does not exist must then
  // leave both the revision and the pending saves alone.
  const std::int64_t revision = store->revisions().archive;
  recordActivity(*store, ActivityTarget::thought("GONE"), ActivityKind::opened);
  EXPECT_EQ(store->revisions().archive, revision);
  EXPECT_EQ(library.delays.pending(), 0);
}

TEST_F(StoreActivity, IncludeOpenedAndClear) {
  // Turns off visits only: the opening of T1 leaves no event, while the edit that follows is still
  // recorded.
  setActivityOpened(*store, false);
  recordActivity(*store, ActivityTarget::thought("T1"), ActivityKind::opened);
  typeInto(*store, "P1", "changed");
  EXPECT_THAT(described(), ElementsAre("edited thought:T1"));

  // Clearing does more than empty the events: the policy gets a new generation id and the time of
  // clearing, and the presentation is told to reset.
  const QString generation = library.ledger().policy.generation;
  clearActivity(*store);
  EXPECT_NE(library.ledger().policy.generation, generation);
  EXPECT_TRUE(readsAsUuid(library.ledger().policy.generation));
  EXPECT_TRUE(library.ledger().events.empty());
  EXPECT_EQ(library.ledger().policy.cleared, library.clock.now());
  EXPECT_THAT(library.neighbours.ledger().calls, ElementsAre("resetPresentation"));
}

TEST_F(StoreActivity, DeletingAWorkspaceForGoodRedactsExactlyThatWorkspace) {
  openWorkspace(*store, context, "W");
  recordActivity(*store, ActivityTarget::thought("T1"), ActivityKind::opened);
  // An event received from another computer about writing not here yet.
  Archive next = store->archive();
  // Made with the ledger's present generation, so it belongs to the current history although its
  // device and its target are foreign.
  ActivityEvent received =
      ActivityEvent::make("OP", next.activity->policy.generation, "OTHER", ActivityTarget::thought("ELSEWHERE"),
                          ActivityKind::edited, u"Far", library.clock.now(), DayCalendar(QTimeZone::utc()));
  received.sequence = 1;
  received.captureEpoch = "initial";
  next.activity->events.set(received.id, received);
  store->setArchive(next);

  // Puts W in the trash by hand and leaves it as the current workspace no longer, the state from
  // which it is deleted for good.
  Archive trashed = store->archive();
  Workspace garden = *trashed.collection.workspaces.find("W");
  garden.trashed = library.clock.now();
  trashed.collection.workspaces.set("W", garden);
  trashed.session.workspaceID.reset();
  store->setArchive(trashed);
  permanentlyDeleteWorkspace(*store, "W");

  // The visit to W itself is gone. The visit to T1 stays but loses its workspace id, and the
  // received event, which never named W, stays too.
  EXPECT_THAT(described(), ElementsAre("edited thought:ELSEWHERE", "opened thought:T1"));
  for (const ActivityEvent& event : library.events()) EXPECT_FALSE(event.workspaceID);
  EXPECT_THAT(library.neighbours.ledger().calls, ElementsAre("redactPresentation"));
}

TEST(StoreActivityReadOnly, NothingIsRecordedOrChanged) {
  ActivityStore library;
  Archive archive = sampleArchive(library.clock.now());
  // The ledger is there from the start, so an unchanged archive is owed to the store being
  // read-only and not to a missing ledger.
  archive.activity = ActivityLedger{ActivityPolicy::fresh(Timestamp{0}, true), std::nullopt, {}};
  AppStore& store = library.open(archive, true);
  ASSERT_TRUE(store.readOnly());
  // A full copy, compared as a whole at the end, so a change to settings, events or anything else
  // in the archive would show.
  const Archive before = store.archive();
  recordActivity(store, ActivityTarget::thought("T1"), ActivityKind::opened);
  recordActivityOpen(store, ContentRef::thought("T1"));
  setActivityRecording(store, false);
  setActivityOpened(store, false);
  clearActivity(store);
  EXPECT_EQ(store.archive(), before);
  EXPECT_EQ(library.delays.pending(), 0);
  EXPECT_TRUE(library.neighbours.ledger().calls.empty());
}

} // namespace
} // namespace velmora::testing

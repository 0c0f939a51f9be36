// Opening a workspace: the canvas shows, a Back step unless that canvas was
// already shown, the leave check only when another workspace is left.
#include "StoreTestSupport.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/WorkspaceOpening.h"

namespace velmora::testing {
namespace {

// Runs openWorkspace() on a store opened from a written library that holds the saved workspaces w1
// and w2, a third one in the Trash and a window showing thought A. The context gives
// openWorkspace() the navigation history to record into and a leave check that counts each
// question. While mayLeave holds, the check passes the continuation on to the held question;
// otherwise the continuation is dropped, which is how a refusal looks here. The tests then read
// the session, the interface, the Back steps and the neighbours' log.
class WorkspaceOpening : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A"}, library.clock.now());
    first = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    for (const char* id : {"w1", "w2"}) {
      Workspace workspace = Workspace::make(id, "Plan", std::nullopt, {Card{first}}, library.clock);
      workspace.saved = true;
      stored.collection.workspaces.set(workspace.id, workspace);
    }
    Workspace trashed = Workspace::make("gone", "Old", std::nullopt, {}, library.clock);
    // This one is in the collection but trashed, unlike "missing" below, which is in no collection
    // at all.
    trashed.trashed = library.clock.now();
    stored.collection.workspaces.set(trashed.id, trashed);
    stored.session = AppSession{first, std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef first;
  NavigationHistory navigation;
  int asked = 0;
  bool mayLeave = true;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  // Must stay declared after navigation and question: members are built in declaration order and
  // this initializer uses both. The store is still null at that point, so it is fetched through a
  // lambda.
  OpeningContext context{navigation,
                         [this, check = question.check([this] { return store; })](std::function<void()> leave) {
                           ++asked;
                           if (mayLeave) check(std::move(leave));
                         }};
};

TEST_F(WorkspaceOpening, ShowsTheCanvasAndRecordsWhereItCameFrom) {
  store->updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  library.clock.advance(60);
  openWorkspace(*store, context, QStringLiteral("w1"));

  EXPECT_EQ(store->archive().session, (AppSession{first, QStringLiteral("w1"), true}));
  EXPECT_FALSE(store->interface().showTrash);
  EXPECT_EQ(store->archive().collection.workspaces.find(QStringLiteral("w1"))->opened, library.clock.now());
  ASSERT_EQ(navigation.back().size(), 1u);
  // The step keeps the window as it was before opening: the Trash was showing, although opening
  // has cleared that flag by now.
  EXPECT_TRUE(navigation.back().front().trash);
  EXPECT_EQ(asked, 1);

  // Reopening the canvas shown neither asks nor adds a step.
  openWorkspace(*store, context, QStringLiteral("w1"));
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(asked, 1);
}

TEST_F(WorkspaceOpening, RefusedLeaveAndUnopenableWorkspacesChangeNothing) {
  openWorkspace(*store, context, QStringLiteral("w1"));
  const Archive before = store->archive();
  mayLeave = false;
  openWorkspace(*store, context, QStringLiteral("w2"));
  openWorkspace(*store, context, QStringLiteral("gone"));
  openWorkspace(*store, context, QStringLiteral("missing"));
  EXPECT_EQ(store->archive().session, before.session);
  // The one step comes from opening w1 at the start; none of the three later attempts added
  // another.
  EXPECT_EQ(navigation.back().size(), 1u);
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

TEST_F(WorkspaceOpening, RecordsTheVisitAndAsksForNamingEvenWhenReopening) {
  for (int visit = 0; visit < 2; ++visit) {
    // Cleared on each pass, so the second one cannot be satisfied by entries left from the first.
    library.neighbours.clear();
    openWorkspace(*store, context, QStringLiteral("w1"));
    EXPECT_TRUE(library.neighbours.logged("activity.event opened workspace:w1 Plan")) << visit;
    EXPECT_TRUE(library.neighbours.logged("intelligence.scheduleNaming 0")) << visit;
  }
}

TEST_F(WorkspaceOpening, SelectsTheRememberedCardOrForANewCanvasItsCentre) {
  // w1 was never visited and has no centre; a canvas centred on available
  // writing starts there.
  openWorkspace(*store, context, QStringLiteral("w1"));
  EXPECT_EQ(store->interface().selectedCard, std::nullopt);

  Archive next = store->archive();
  Workspace centred = *next.collection.workspaces.find(QStringLiteral("w2"));
  centred.center = first;
  next.collection.workspaces.set(centred.id, centred);
  store->setArchive(std::move(next));
  openWorkspace(*store, context, QStringLiteral("w2"));
  EXPECT_EQ(store->interface().selectedCard, first);

  // Remembered, then taken off the canvas: not selected again.
  store->selectCard(std::nullopt);
  // Showing w1 in between makes the next call a real opening of w2, not a reopening of the canvas
  // already shown.
  openWorkspace(*store, context, QStringLiteral("w1"));
  next = store->archive();
  centred.cards.clear();
  next.collection.workspaces.set(centred.id, centred);
  store->setArchive(std::move(next));
  // A is still the centre of w2 but no longer among its cards, so the empty selection below also
  // shows that the centre does not stand in for a remembered card that is gone.
  store->viewports().rememberCard(QStringLiteral("w2"), first);
  openWorkspace(*store, context, QStringLiteral("w2"));
  EXPECT_EQ(store->interface().selectedCard, std::nullopt);
}

} // namespace
} // namespace velmora::testing

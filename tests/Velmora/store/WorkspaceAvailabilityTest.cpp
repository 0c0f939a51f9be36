// The window's repair when its workspace goes, the trashed list, and the
// view state a leaving workspace gives up.
#include "StoreTestSupport.h"

#include "Velmora/store/WorkspaceAvailability.h"

#include <cmath>
#include <limits>

namespace velmora::testing {
namespace {

// Changes an open store's archive, runs one of the workspace functions on it and checks the
// session, records and interface state that result. The stored library has five thoughts and one
// workspace, "W", which the session has open on its canvas. The helpers edit a copy of the archive
// and hand it back through setArchive, after which a test calls the function it is checking. A
// copy of the archive as first opened lets table cases start again from the same state.
class WorkspaceAvailability : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"Selected", "Focused", "Centre", "Card", "Newest"}, library.clock.now());
    for (const char* title : {"Selected", "Focused", "Centre", "Card", "Newest"})
      refs[title] = ContentRef::thought(thoughtTitled(stored.collection, title));
    // Centre is the workspace's centre, and Focused and Card are its cards in that order. Selected
    // and Newest lie outside it, so a fallback to either can't have come from the workspace
    // record.
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Plan"), refs["Centre"],
                                          {Card{refs["Focused"]}, Card{refs["Card"]}}, library.clock);
    workspace.saved = true;
    stored.collection.workspaces.set(workspace.id, workspace);
    stored.session = AppSession{refs["Focused"], QStringLiteral("W"), true};
    library.writeLibrary(stored);
    store = &library.open();
    // Taken from the opened store rather than from the archive written above, so later comparisons
    // are with what the store itself holds after loading.
    original = store->archive();
  }

  // Marks the thoughts as trashed but keeps their records, and applies them all in a single
  // setArchive. Each title must be one of the five in refs.
  void trash(const QStringList& titles) {
    Archive next = store->archive();
    for (const QString& title : titles) {
      Thought thought = *next.collection.thoughts.find(refs[title].rawID);
      thought.trashed = library.clock.now();
      next.collection.thoughts.set(thought.id, thought);
    }
    store->setArchive(std::move(next));
  }

  void changeWorkspace(const std::function<void(Collection&)>& change) {
    Archive next = store->archive();
    change(next.collection);
    store->setArchive(std::move(next));
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  std::map<QString, ContentRef> refs;
  Archive original;
};

TEST_F(WorkspaceAvailability, TheWindowFallsBackToTheFirstAvailableCandidate) {
  // On the canvas the selected card is tried before the focused thought; off it, the other way
  // round. Next come the centre and the cards, but only while the workspace record exists, and
  // last the newest thought. With Selected and Focused gone, a trashed workspace therefore gives
  // Centre, while a deleted one gives Newest. In the sixth row the first card, Focused, is itself
  // trashed, so the search moves on to Card.
  const struct {
    bool onCanvas;
    bool deleted; // else trashed, so its centre and cards still count
    QStringList unavailable;
    std::optional<const char*> focus;
  } cases[] = {
      {true, true, {}, "Selected"},
      {false, true, {}, "Focused"},
      {true, true, {"Selected"}, "Focused"},
      {false, true, {"Focused"}, "Selected"},
      {true, false, {"Selected", "Focused"}, "Centre"},
      {true, false, {"Selected", "Focused", "Centre"}, "Card"},
      {true, true, {"Selected", "Focused"}, "Newest"},
      {true, false, {"Selected", "Focused", "Centre", "Card"}, "Newest"},
      {true, true, {"Selected", "Focused", "Centre", "Card", "Newest"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Undoes the previous case's trashing and removal. The selected card is not part of the
    // archive, so it has to be chosen again for each case.
    store->setArchive(original);
    Archive next = store->archive();
    next.session.onCanvas = c.onCanvas;
    store->setArchive(std::move(next));
    store->selectCard(refs["Selected"]);
    trash(c.unavailable);
    changeWorkspace([&](Collection& collection) {
      if (c.deleted) {
        collection.workspaces.remove(QStringLiteral("W"));
      } else {
        Workspace trashed = *collection.workspaces.find(QStringLiteral("W"));
        trashed.trashed = Timestamp{1};
        collection.workspaces.set(trashed.id, trashed);
      }
    });
    // Read after all the setup, so a changed token or history can only come from the repair
    // itself.
    const QString token = store->interface().editorFocusToken;
    const Archive::Histories histories = store->archive().history;

    reconcileWorkspaceAvailability(*store);

    const std::optional<ContentRef> expected =
        c.focus ? std::optional(refs[QString::fromLatin1(*c.focus)]) : std::nullopt;
    // Whatever focus is found, the window ends with no workspace and off the canvas. When all five
    // thoughts are unavailable the focus is empty too.
    EXPECT_EQ(store->archive().session, (AppSession{expected, std::nullopt, false})) << c.focus.value_or("none");
    EXPECT_EQ(store->archive().history, histories);
    EXPECT_EQ(store->interface().selectedCard, std::nullopt);
    EXPECT_EQ(store->interface().editorFocusIntent, EditorFocusIntent::reading);
    EXPECT_NE(store->interface().editorFocusToken, token);
  }
}

TEST_F(WorkspaceAvailability, AnAvailableWorkspaceOrNoneIsLeftAlone) {
  reconcileWorkspaceAvailability(*store);
  EXPECT_EQ(store->archive(), original);
  Archive away = original;
  // A session without a workspace has nothing to repair, so even its focus must stay as it was.
  away.session.workspaceID.reset();
  store->setArchive(away);
  reconcileWorkspaceAvailability(*store);
  EXPECT_EQ(store->archive(), away);
}

TEST_F(WorkspaceAvailability, TheTrashedListHoldsUnsavedOnesTooNewestFirst) {
  changeWorkspace([&](Collection& collection) {
    const struct {
      const char* id;
      double trashed;
      bool saved;
    } rows[] = {{"b", 10, true}, {"a", 10, false}, {"c", 30, false}, {"d", 20, true}};
    for (const auto& row : rows) {
      Workspace workspace = Workspace::make(row.id, row.id, std::nullopt, {}, library.clock);
      workspace.saved = row.saved;
      workspace.trashed = Timestamp{row.trashed};
      collection.workspaces.set(workspace.id, workspace);
    }
  });
  QStringList ids;
  for (const Workspace& workspace : trashedWorkspaces(*store)) ids << workspace.id;
  EXPECT_EQ(ids, (QStringList{"c", "d", "a", "b"}));
}

TEST_F(WorkspaceAvailability, RetiringWritesTheLiveCameraBackAndForgetsTheCanvas) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The zoom of 5 is clamped when the camera moves, so the maximum is what gets written back
  // below.
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{5, 120, -40});
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{nan, nan, 3}); // ignored
  // Empties the log so that the entries checked below come from the retirement and not from
  // opening the store or moving the camera.
  library.neighbours.clear();

  retireWorkspacePresentation(*store, QStringLiteral("W"));

  const Workspace& stored = *store->archive().collection.workspaces.find(QStringLiteral("W"));
  EXPECT_EQ(stored.zoom, CanvasViewport::kMaximumZoom);
  EXPECT_EQ(stored.panX, 120);
  EXPECT_EQ(stored.panY, -40);
  EXPECT_FALSE(store->viewports().canvasViewport(QStringLiteral("W")));
  EXPECT_TRUE(library.neighbours.logged("canvas.forgetMeasuredCards W"));
  EXPECT_TRUE(library.neighbours.logged("discovery.cancel")) << "it was the open workspace";

  // Without a live camera the record is not touched, and another
  // workspace's retirement leaves discovery running.
  library.neighbours.clear();
  const Archive before = store->archive();
  retireWorkspacePresentation(*store, QStringLiteral("other"));
  EXPECT_EQ(store->archive(), before);
  EXPECT_FALSE(library.neighbours.logged("discovery.cancel"));
}

TEST_F(WorkspaceAvailability, ACameraStartedFromABrokenRecordIsFinite) {
  changeWorkspace([](Collection& collection) {
    Workspace broken = *collection.workspaces.find(QStringLiteral("W"));
    broken.zoom = std::numeric_limits<double>::infinity();
    broken.panX = std::numeric_limits<double>::quiet_NaN();
    collection.workspaces.set(broken.id, broken);
  });
  // A copy, so it keeps the broken values whatever happens to the store's record.
  const Workspace stored = *store->archive().collection.workspaces.find(QStringLiteral("W"));
  // Asking for the camera also starts a live one from the record, with the infinite zoom as 1 and
  // the NaN pan as 0. Retiring writes that camera back; without this call there would be no live
  // camera and the broken values would stay.
  EXPECT_EQ(store->viewports().canvasCamera(stored), (CanvasViewport{1, 0, 0}));
  retireWorkspacePresentation(*store, QStringLiteral("W"));
  const Workspace& repaired = *store->archive().collection.workspaces.find(QStringLiteral("W"));
  EXPECT_TRUE(std::isfinite(repaired.zoom) && std::isfinite(repaired.panX) && std::isfinite(repaired.panY));
}

} // namespace
} // namespace velmora::testing

// Renaming the open workspace: the typed title and its settling undo as one
// "Rename workspace" step; a blank title goes back to the unchosen default.
#include "StoreTestSupport.h"

#include "Velmora/store/WorkspaceRenaming.h"

namespace velmora::testing {
namespace {

// Runs renameWorkspace(), which takes the title as typed, and finishWorkspaceRename(), which
// settles it, on a library whose window shows the canvas of workspace W. The settling trims the
// title or puts the default in place of a blank one. The tests count the undo steps filed under W
// to see when the two calls share a step and when they do not. A second workspace, X, has the same
// title and serves as the one being trashed.
class WorkspaceRenaming : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A"}, library.clock.now());
    const ContentRef a = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    for (const char* id : {"W", "X"}) {
      Workspace workspace = Workspace::make(id, "Plan", a, {Card{a}}, library.clock);
      workspace.saved = true;
      stored.collection.workspaces.set(workspace.id, workspace);
    }
    stored.session = AppSession{a, QStringLiteral("W"), true};
    library.writeLibrary(stored);
    store = &library.open();
  }

  const Workspace& open() const { return *store->archive().collection.workspaces.find(QStringLiteral("W")); }
  // Returns a copy, empty while W has no history yet, so a result stays valid when later edits
  // change the archive.
  std::vector<HistoryEntry> steps() const {
    const History* history = store->archive().history.find(QStringLiteral("W"));
    return history ? history->undo : std::vector<HistoryEntry>{};
  }
  void commitTitle(const QString& title) {
    renameWorkspace(*store, title);
    finishWorkspaceRename(*store);
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
};

TEST_F(WorkspaceRenaming, AnEditAndItsSettlingAreOneStep) {
  const struct {
    const char* typed;
    const char* stored;
    bool chosen;
  } cases[] = {
      {"  Trip plans \n", "Trip plans", true},
      {" \t ", "Untitled workspace", false},
      {"Plan", "Plan", true}, // another workspace's title may be typed
  };
  for (const auto& c : cases) {
    const std::size_t before = steps().size();
    library.clock.advance(5);
    // Each case begins a new visit; otherwise its rename could merge into the step of the case
    // before and the count would not grow by one.
    store->transactions().renewEditingSession();
    commitTitle(QString::fromUtf8(c.typed));

    EXPECT_EQ(open().title, QString::fromUtf8(c.stored)) << c.typed;
    EXPECT_EQ(open().manualTitle, c.chosen) << c.typed;
    // Holds for the blank title too, although that one does not count as chosen by hand.
    EXPECT_TRUE(open().curated);
    ASSERT_EQ(steps().size(), before + 1) << c.typed;
    EXPECT_EQ(steps().back().label, QStringLiteral("Rename workspace"));
  }

  // One undo takes the whole edit back.
  store->transactions().undo();
  // The last case went from "Untitled workspace" to "Plan", so a single undo lands on the title
  // the blank case left.
  EXPECT_EQ(open().title, QStringLiteral("Untitled workspace"));
}

TEST_F(WorkspaceRenaming, ANewEditingSessionOrAPendingLifecycleUndoStopsMerging) {
  renameWorkspace(*store, QStringLiteral("One"));
  store->transactions().renewEditingSession();
  renameWorkspace(*store, QStringLiteral("Two"));
  EXPECT_EQ(steps().size(), 2u);

  // A lifecycle step (another workspace trashed) is next in line for undo.
  library.clock.advance(0.1);
  Archive next = store->archive();
  Workspace trashed = *next.collection.workspaces.find(QStringLiteral("X"));
  trashed.trashed = library.clock.now();
  next.collection.workspaces.set(trashed.id, trashed);
  store->transactions().commit(next,
                               historyEntryBetween(store->archive().collection, next.collection,
                                                   QStringLiteral("Move workspace to Trash"), std::nullopt,
                                                   library.clock.now()),
                               undoScopes::lifecycle);
  // Only 0.1 passes and the visit is not renewed, so it is the lifecycle step that keeps "Three "
  // apart from "Two".
  library.clock.advance(0.1);
  renameWorkspace(*store, QStringLiteral("Three "));
  EXPECT_FALSE(steps().back().coalescingKey);
  finishWorkspaceRename(*store);
  // Two steps from before, one for "Three " and one for its settling to "Three": without a key the
  // settling has nothing to merge into.
  EXPECT_EQ(steps().size(), 4u);
  EXPECT_EQ(open().title, QStringLiteral("Three"));
}

TEST_F(WorkspaceRenaming, RefusedReadOnlyOrWithoutAnOpenWorkspace) {
  const Archive before = store->archive();
  store->saving().hold();
  commitTitle(QStringLiteral("Ignored"));
  EXPECT_EQ(store->archive(), before);

  store->saving().release();
  Archive away = store->archive();
  away.session.workspaceID.reset();
  store->setArchive(away);
  commitTitle(QStringLiteral("Ignored"));
  // Only the collection is compared, because the test itself took the workspace out of the
  // session.
  EXPECT_EQ(store->archive().collection, before.collection);
}

TEST_F(WorkspaceRenaming, ASettledTitleIsLeftAlone) {
  // The whole archive is compared, so settling "Plan", which needs no trimming, may neither file a
  // step nor mark the title as chosen.
  const Archive before = store->archive();
  finishWorkspaceRename(*store);
  EXPECT_EQ(store->archive(), before);
}

} // namespace
} // namespace velmora::testing

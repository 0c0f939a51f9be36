// The archive's after-assignment hook: which revision counters move, when
// widgets hear of a change (once per visible change, never for view state
// alone), discovery, and the derived lists.
#include "StoreTestSupport.h"

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

// The defaulted equality lets a test check in one comparison both which counters moved and which
// stayed still.
struct Counters {
  std::int64_t archive, collection, writing, workspaces;
  friend bool operator==(const Counters&, const Counters&) = default;
};

// The archive number comes from the saving side and the other three from the store's revisions. A
// snapshot is plain numbers, so one taken before an assignment keeps its values while the store
// moves on.
Counters counters(const AppStore& store) {
  return {store.saving().revision(), store.revisions().collection, store.revisions().canvasWriting,
          store.revisions().workspaceSearch};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Counters. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Counters& c, std::ostream* out) {
  *out << "{archive " << c.archive << ", collection " << c.collection << ", writing " << c.writing << ", workspaces "
       << c.workspaces << "}";
}

class StoreRevisions : public ::testing::Test {
protected:
  // The library is written to disk before the store opens, so the two thoughts and two workspaces
  // count as stored content, not as changes. One test also calls this by hand to start afresh for
  // each of its cases.
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({QStringLiteral("One"), QStringLiteral("Two")}, library.clock.now());
    Workspace saved =
        Workspace::make(QStringLiteral("W-saved"), QStringLiteral("Saved"), std::nullopt, {}, library.clock);
    // Only this workspace is marked saved. The cases below rely on the difference: renaming it
    // moves the workspace counter, while renaming the exploring one does not.
    saved.saved = true;
    Workspace exploring =
        Workspace::make(QStringLiteral("W-exploring"), QStringLiteral("Exploring"), std::nullopt, {}, library.clock);
    stored.collection.workspaces.set(saved.id, saved);
    stored.collection.workspaces.set(exploring.id, exploring);
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    library.writeLibrary(stored);
    store = &library.open();
    // Announcements arrive when the event loop turns, so whatever opening queued is run off before
    // the recorder is connected.
    drainEvents();
    // The store is also the context object, so the connection ends with it. A second SetUp
    // connects the new store alone and nothing is recorded twice.
    QObject::connect(store, &AppStore::libraryChanged, store,
                     [this](LibraryChanges changes) { published.push_back(changes); });
    library.neighbours.clear();
    // Matters when SetUp runs again within one test: the announcements of the case before would
    // otherwise still be in the list.
    published.clear();
  }

  // Assigns a changed copy of the archive.
  template <class F>
  void assign(F change) {
    // The change works on a copy, so the store sees one whole assignment however many edits the
    // callable makes.
    Archive next = store->archive();
    change(next);
    store->setArchive(std::move(next));
  }

  TemporaryLibrary library;
  // Owned by the library. It dangles after library.close() until SetUp points it at the newly
  // opened store.
  AppStore* store = nullptr;
  std::vector<LibraryChanges> published;
};

// Even an assignment that changes nothing raises the archive revision by one and asks for a save,
// but the other three counters stay and no announcement goes out.
TEST_F(StoreRevisions, AnUnchangedAssignmentOnlyCountsAndMarksUnsaved) {
  const Counters before = counters(*store);
  assign([](Archive&) {});
  drainEvents();
  EXPECT_EQ(counters(*store), (Counters{before.archive + 1, before.collection, before.writing, before.workspaces}));
  EXPECT_TRUE(store->saving().needsSave());
  EXPECT_TRUE(published.empty());
}

TEST_F(StoreRevisions, EachKindOfChangeMovesItsOwnCounters) {
  // The two flags say whether the writing and workspace counters go up by one. The archive and
  // collection counters have no flag because both are expected to move in every case.
  struct Case {
    const char* name;
    std::function<void(Archive&)> change;
    bool writing;
    bool workspaces;
  };
  // Ids are new with every library, so the cases look the thought up.
  QString one;
  // The closures hold the id by reference. It is still empty while this table is built and is
  // filled in the loop just before the change runs.
  const std::vector<Case> cases{
      {"openingAThought",
       [&](Archive& a) {
         Thought t = *a.collection.thoughts.find(one);
         // The opened date belongs to the collection but is not writing, so only the archive and
         // collection counters move.
         t.opened = t.opened.adding(60);
         a.collection.thoughts.set(one, t);
       },
       false, false},
      {"confirmingATitle",
       [&](Archive& a) {
         Thought t = *a.collection.thoughts.find(one);
         t.titleIsUserChosen = true;
         a.collection.thoughts.set(one, t);
       },
       false, false},
      {"renamingAThought",
       [&](Archive& a) {
         Thought t = *a.collection.thoughts.find(one);
         t.title = QStringLiteral("Renamed");
         a.collection.thoughts.set(one, t);
       },
       true, false},
      {"editingABlock",
       [&](Archive& a) {
         Block b = *a.collection.blocks.find(firstBlockOf(a.collection, one));
         b.text += QStringLiteral("!");
         a.collection.blocks.set(b.id, b);
       },
       true, false},
      {"renamingASavedWorkspace",
       [](Archive& a) {
         Workspace w = *a.collection.workspaces.find(QStringLiteral("W-saved"));
         w.title = QStringLiteral("Renamed");
         a.collection.workspaces.set(w.id, w);
       },
       false, true},
      {"renamingAnExploringWorkspace",
       [](Archive& a) {
         Workspace w = *a.collection.workspaces.find(QStringLiteral("W-exploring"));
         w.title = QStringLiteral("Renamed");
         a.collection.workspaces.set(w.id, w);
       },
       false, false},
      {"trashingASavedWorkspace",
       [](Archive& a) {
         // Trashing leaves the title alone and still moves the workspace counter, because the set
         // of listed workspaces changes.
         Workspace w = *a.collection.workspaces.find(QStringLiteral("W-saved"));
         w.trashed = Timestamp{1};
         a.collection.workspaces.set(w.id, w);
       },
       false, true},
      {"panningASavedWorkspace",
       [](Archive& a) {
         Workspace w = *a.collection.workspaces.find(QStringLiteral("W-saved"));
         // A pan is stored in the collection, so that counter moves, but it alters nothing a
         // workspace search or list depends on.
         w.panX = 40;
         a.collection.workspaces.set(w.id, w);
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    library.close();
    // Each case gets a newly written library and a new store, so no change carries over into the
    // next case. The old store is closed first because the same file is written again.
    SetUp();
    one = thoughtTitled(store->archive().collection, QStringLiteral("One"));
    const Counters before = counters(*store);
    assign(c.change);
    drainEvents();
    // For editingABlock this expects archive, collection and writing each up by one and workspaces
    // unchanged. For renamingASavedWorkspace it is workspaces that rises and writing that stays.
    EXPECT_EQ(counters(*store),
              (Counters{before.archive + 1, before.collection + 1, before.writing + (c.writing ? 1 : 0),
                        before.workspaces + (c.workspaces ? 1 : 0)}));
    // An assertion rather than an expectation, since the lines after it read the first element.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].collection);
    EXPECT_EQ(published[0].writing, c.writing);
    EXPECT_EQ(published[0].listedWorkspaces, c.workspaces);
  }
}

TEST_F(StoreRevisions, AKnownWritingChangeCountsAsWritingEvenWhenBlocksCompareEqual) {
  const Counters before = counters(*store);
  // The mark has to be set before the assignment it describes. The archive assigned next is
  // identical, so the mark alone makes the collection and writing counters move.
  store->noteKnownWritingChange();
  assign([](Archive&) {});
  EXPECT_EQ(counters(*store),
            (Counters{before.archive + 1, before.collection + 1, before.writing + 1, before.workspaces}));
  // The mark is consumed by that assignment.
  assign([](Archive&) {});
  // Still one above the start and not two: the second identical assignment finds no mark left.
  EXPECT_EQ(store->revisions().canvasWriting, before.writing + 1);
}

TEST_F(StoreRevisions, ASearchDependsOnlyOnTheRevisionsItsScopeLooksAt) {
  // The mark and the rename share one assignment, which raises both the writing and the workspace
  // counter above zero.
  store->noteKnownWritingChange();
  assign([](Archive& a) {
    Workspace w = *a.collection.workspaces.find(QStringLiteral("W-saved"));
    w.title = QStringLiteral("Renamed");
    a.collection.workspaces.set(w.id, w);
  });
  const std::int64_t writing = store->revisions().canvasWriting;
  const std::int64_t workspaces = store->revisions().workspaceSearch;
  // Zero stands below for a part the scope ignores, so both counters must be above zero or the
  // comparisons could not tell an ignored part from a real one.
  ASSERT_GT(writing, 0);
  ASSERT_GT(workspaces, 0);
  EXPECT_EQ(store->searchContentRevision(SearchScope::all), (SearchContentRevision{writing, workspaces}));
  EXPECT_EQ(store->searchContentRevision(SearchScope::thoughts), (SearchContentRevision{writing, 0}));
  EXPECT_EQ(store->searchContentRevision(SearchScope::workspaces), (SearchContentRevision{0, workspaces}));
}

TEST_F(StoreRevisions, ViewStateAndReplicaBookkeepingAloneAnnounceNothing) {
  assign([](Archive& a) {
    LibraryPresentation view;
    view.visitedCanvases.insert(QStringLiteral("W-saved"));
    a.presentation = view;
  });
  assign([](Archive& a) { a.activitySync = SyncReplica::make({QStringLiteral("s"), QStringLiteral("a")}, "peer"); });
  assign([](Archive& a) { a.sync = SyncReplica::make({QStringLiteral("s"), QStringLiteral("a")}, "peer"); });
  // Three assignments were made before the event loop turned, so they come out as a single
  // announcement.
  drainEvents();
  ASSERT_EQ(published.size(), 1u); // a new replica is a change of its records (absent to present)
  published.clear();
  assign([](Archive& a) {
    // The replica exists before and after this change and only its bookkeeping differs, which is
    // not announced.
    a.sync->pending.insert(QStringLiteral("block:B"));
    a.sync->counter = 7;
    a.sync->baseline.set(QStringLiteral("block:B"), QStringLiteral("{}"));
  });
  store->rememberReadingPosition(ReadingPosition{},
                                 ContentRef::thought(thoughtTitled(store->archive().collection, "One")), false);
  drainEvents();
  EXPECT_TRUE(published.empty());
}

TEST_F(StoreRevisions, ATransactionIsOneAssignmentAndOnePublication) {
  const QString block = firstBlockOf(store->archive().collection, thoughtTitled(store->archive().collection, "One"));
  const std::int64_t before = store->saving().revision();
  const std::int64_t collection = store->revisions().collection;
  commitBlockText(*store, block, QStringLiteral("typed"));
  // The edit, the step and the ledger in one assignment, then the save request.
  EXPECT_EQ(store->saving().revision(), before + 2);
  EXPECT_EQ(store->revisions().collection, collection + 1);
  EXPECT_TRUE(published.empty()); // announced once the event loop turns
  drainEvents();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_TRUE(published[0].collection);
  EXPECT_TRUE(published[0].writing);
  EXPECT_TRUE(published[0].history);
  EXPECT_FALSE(published[0].listedWorkspaces);
}

TEST_F(StoreRevisions, TheCurrentWorkspaceIsNoneWhenTrashedAndCarriesItsLiveCamera) {
  assign([](Archive& a) { a.session = AppSession{std::nullopt, QStringLiteral("W-saved"), true}; });
  store->moveCanvasCamera(QStringLiteral("W-saved"), CanvasViewport{0.5, 10, 20});
  ASSERT_TRUE(store->workspace().has_value());
  EXPECT_EQ(store->workspace()->zoom, 0.5);
  EXPECT_EQ(store->workspace()->panY, 20);
  // The camera move shows in workspace() while the archive's own copy keeps zoom 1.0, so the live
  // camera is laid over the stored workspace when it is read.
  EXPECT_EQ(store->archive().collection.workspaces.find(QStringLiteral("W-saved"))->zoom, 1.0);

  assign([](Archive& a) {
    Workspace w = *a.collection.workspaces.find(QStringLiteral("W-saved"));
    // The session still names this workspace, so it is the trashed date that makes workspace()
    // come back empty.
    w.trashed = Timestamp{5};
    a.collection.workspaces.set(w.id, w);
  });
  EXPECT_FALSE(store->workspace().has_value());
}

TEST_F(StoreRevisions, LiveThoughtsAreNewestOpenedFirstAndFollowTheThoughts) {
  const auto titles = [&] {
    std::vector<QString> result;
    for (const Thought& t : store->liveThoughts()) result.push_back(t.title);
    return result;
  };
  // The helper opens each thought one second after the one before, so "Two" starts out newer than
  // "One".
  EXPECT_THAT(titles(), ::testing::ElementsAre("Two", "One"));
  const QString one = thoughtTitled(store->archive().collection, "One");
  assign([&](Archive& a) {
    Thought t = *a.collection.thoughts.find(one);
    // "One" moves from now to now + 100 and so passes "Two", which stays at now + 1.
    t.opened = t.opened.adding(100);
    a.collection.thoughts.set(one, t);
  });
  EXPECT_THAT(titles(), ::testing::ElementsAre("One", "Two"));
  assign([&](Archive& a) {
    Thought t = *a.collection.thoughts.find(one);
    t.trashed = Timestamp{3};
    a.collection.thoughts.set(one, t);
  });
  EXPECT_THAT(titles(), ::testing::ElementsAre("Two"));
}

// Seventy workspaces and twelve thoughts exceed the limits of 64 and 8, so both lists really are
// cut.
TEST(StoreSidebar, SteadyingKeepsSixtyFourWorkspacesAndEightThoughts) {
  TemporaryLibrary library;
  Archive stored;
  std::vector<QString> titles;
  for (int i = 0; i < 12; ++i) titles.push_back(QStringLiteral("T%1").arg(i));
  stored.collection = libraryWithThoughts(titles, library.clock.now());
  for (int i = 0; i < 70; ++i) {
    // The number is padded to two digits, giving W00 to W69, which is why the remembered id is W05
    // and not W5.
    Workspace w = Workspace::make(QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("W"),
                                  std::nullopt, {}, library.clock);
    w.saved = true;
    w.opened = Timestamp{static_cast<double>(i)};
    stored.collection.workspaces.set(w.id, w);
  }
  stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
  library.writeLibrary(stored);
  // Remembered: a missing workspace, then W05; thought T03 first.
  SidebarHistory remembered{
      {QStringLiteral("gone"), QStringLiteral("W05")}, {thoughtTitled(stored.collection, "T3")}, {}};
  // Must happen before the store opens, because the remembered order is read and steadied while
  // opening.
  remembered.write(library.preferences());

  AppStore& store = library.open();
  const SidebarHistory& steadied = store.interface().sidebarHistory;
  ASSERT_EQ(steadied.workspaces.size(), 64u);
  EXPECT_EQ(steadied.workspaces[0], QStringLiteral("W05"));
  // The id "gone" matches no stored workspace and is dropped, so W05 moves to the front. W69 has
  // the highest opened date, 69, and follows it.
  EXPECT_EQ(steadied.workspaces[1], QStringLiteral("W69")); // then newest opened first
  ASSERT_EQ(steadied.thoughts.size(), 8u);
  EXPECT_EQ(steadied.thoughts[0], thoughtTitled(stored.collection, "T3"));
  // T11 was added last and so has the newest opened date of the twelve.
  EXPECT_EQ(steadied.thoughts[1], thoughtTitled(stored.collection, "T11"));
  // The steadied lists are also written back to the preferences, not only held in memory.
  EXPECT_EQ(SidebarHistory::read(library.preferences()), steadied);
}

} // namespace
} // namespace velmora::testing

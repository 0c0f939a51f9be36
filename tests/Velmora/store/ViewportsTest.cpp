// The view state written into the saved archive: reading positions and folds
// of content that still exists, visited canvases, and the live canvas
// cameras, while the store's own archive keeps its values.
#include "StoreTestSupport.h"

#include <limits>

namespace velmora::testing {
namespace {

// Opens a store over a temporary library and compares the view state it holds in memory with the
// archive it would save. Each test starts from two thoughts and a canvas "W" that were written to
// disk before opening, so the store meets them as stored data. Tests move cameras or remember
// reading positions through the store, then read archiveIncludingViewports for the saved form, and
// archive() or viewports() for the store's own. A test that needs other stored state closes the
// library, writes, opens it again and takes the new store pointer.
class Viewports : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({QStringLiteral("One"), QStringLiteral("Two")}, library.clock.now());
    one = thoughtTitled(stored.collection, "One");
    two = thoughtTitled(stored.collection, "Two");
    Workspace canvas = Workspace::make(QStringLiteral("W"), QStringLiteral("Canvas"), std::nullopt, {}, library.clock);
    stored.collection.workspaces.set(canvas.id, canvas);
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    library.writeLibrary(stored);
    store = &library.open();
  }

  // Only the first anchor's offset varies, so at(1) and at(2) compare unequal and an expectation
  // shows which call's position was kept.
  static ReadingPosition at(std::int64_t offset) {
    return ReadingPosition{ReadingAnchor{QStringLiteral("B"), 0, offset}, ReadingAnchor{QStringLiteral("B"), 0, 0}, 2.5,
                           false};
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  QString one, two;
};

TEST_F(Viewports, AStoredViewportThatCannotMapBackStartsACameraAtActualSize) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double zoom, x, y;
    CanvasViewport expected;
  };
  // A zoom that is NaN or not above zero becomes 1, and a pan that is not finite becomes 0, each
  // field on its own. Finite values are clamped instead: in the fourth row zoom 3 becomes 2 while
  // both pans fall to 0, and in the fifth 0.05 rises to 0.15 and 1e12 drops to 1e6.
  const Case cases[] = {
      {0, 10, 20, {1, 10, 20}}, // a zoom of 0 would make every view point infinite
      {-2, 0, 0, {1, 0, 0}},
      {nan, 5, 5, {1, 5, 5}},
      {3, nan, infinity, {2, 0, 0}},
      {0.05, 1e12, -1e12, {0.15, 1e6, -1e6}},
      {0.5, 120, -40, {0.5, 120, -40}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case takes its own id, S0 to S5, so none can be answered from a camera started for an
    // earlier case. The record is handed straight to canvasCamera and is never put in the library.
    Workspace stored =
        Workspace::make(QStringLiteral("S%1").arg(n++), QStringLiteral("Stored"), std::nullopt, {}, library.clock);
    stored.zoom = c.zoom;
    stored.panX = c.x;
    stored.panY = c.y;
    EXPECT_EQ(store->viewports().canvasCamera(stored), c.expected) << c.zoom << " " << c.x << " " << c.y;
  }
}

TEST_F(Viewports, AnEmptyViewStateIsSavedWithoutPresentationAndACameraMoveAddsAVisit) {
  // Nothing has been read, folded or visited yet, so the saved form leaves the presentation out
  // instead of writing an empty one.
  EXPECT_FALSE(store->archiveIncludingViewports().presentation.has_value());
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{1.2, 5, 5});
  const Archive saved = store->archiveIncludingViewports();
  ASSERT_TRUE(saved.presentation.has_value());
  EXPECT_EQ(saved.presentation->visitedCanvases, std::set<QString>{QStringLiteral("W")});
  EXPECT_TRUE(store->saving().scheduled());
}

TEST_F(Viewports, TheSavedCameraIsTheLiveOneWhileTheStoreKeepsItsOwnValues) {
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{0.5, 120, -40});
  // No workspace has this id. The move must neither create a record nor leave a visited entry in
  // the saved archive, which the size and set checks below confirm.
  store->moveCanvasCamera(QStringLiteral("gone"), CanvasViewport{0.7, 1, 1});
  const Archive saved = store->archiveIncludingViewports();
  const Workspace& written = *saved.collection.workspaces.find(QStringLiteral("W"));
  EXPECT_EQ(written.zoom, 0.5);
  EXPECT_EQ(written.panX, 120);
  EXPECT_EQ(written.panY, -40);
  EXPECT_EQ(saved.collection.workspaces.size(), 1);
  // The live camera is merged into the archive built for saving, so the store's own record still
  // has the zoom it was made with.
  EXPECT_EQ(store->archive().collection.workspaces.find(QStringLiteral("W"))->zoom, 1.0);
  EXPECT_EQ(saved.presentation->visitedCanvases, std::set<QString>{QStringLiteral("W")});

  EXPECT_TRUE(await(store->saving().finishPendingSave()));
  EXPECT_EQ(library.readBack().collection.workspaces.find(QStringLiteral("W"))->panY, -40);
}

TEST_F(Viewports, CameraMovesAreClampedAndNonsenseIsIgnored) {
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{9, 0, 0});
  EXPECT_EQ(store->viewports().canvasViewport(QStringLiteral("W"))->zoom, CanvasViewport::kMaximumZoom);
  // Read after the first move, so an equal revision at the end shows that neither of the next two
  // calls counted as a change.
  const std::int64_t revision = store->saving().revision();
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{std::nan(""), 0, 0});
  store->moveCanvasCamera(QStringLiteral("W"), CanvasViewport{2, 0, 0}); // unchanged after clamping
  EXPECT_EQ(store->saving().revision(), revision);
}

TEST_F(Viewports, OnlyViewStateOfExistingContentIsSaved) {
  // Taken while Two still exists, because its block can't be looked up through the thought once
  // that is removed.
  const QString blockOfTwo = firstBlockOf(store->archive().collection, two);
  store->rememberReadingPosition(at(1), ContentRef::thought(one), false);
  store->rememberReadingPosition(at(2), ContentRef::thought(two), false);
  store->rememberReadingPosition(at(3), ContentRef::block(blockOfTwo), false);

  // Thought One goes to the Trash (its entry stays), Two is deleted for good.
  Archive next = store->archive();
  Thought trashed = *next.collection.thoughts.find(one);
  trashed.trashed = library.clock.now();
  next.collection.thoughts.set(one, trashed);
  // Only the thought's record goes; its block records stay in the collection. That is why the "t:"
  // entry for Two is dropped from the save while the "b:" entry for its block survives.
  next.collection.thoughts.remove(two);
  store->setArchive(next);

  const Archive saved = store->archiveIncludingViewports();
  ASSERT_TRUE(saved.presentation.has_value());
  const LibraryPresentation::Readings& reading = saved.presentation->reading;
  EXPECT_EQ(reading.size(), 2);
  EXPECT_EQ(*reading.find(QStringLiteral("t:") + one), at(1));
  EXPECT_EQ(*reading.find(QStringLiteral("b:") + blockOfTwo), at(3)); // the block record still exists
  // The store keeps what the save drops.
  EXPECT_EQ(store->viewports().presentation().reading.size(), 3);
}

TEST_F(Viewports, FoldKeysAreJudgedByThoughtOrElseByTheBlockAfterTwoCharacters) {
  const QString block = firstBlockOf(store->archive().collection, one);
  Archive stored = store->archive();
  LibraryPresentation view;
  // The fold map is optional and must be given a value before keys can be set through it.
  view.foldedBlocks = LibraryPresentation::FoldedBlocks();
  view.foldedBlocks->set(QStringLiteral("b:") + block, {QStringLiteral("anything")});
  view.foldedBlocks->set(QStringLiteral("x:") + block, {});
  view.foldedBlocks->set(QStringLiteral("t:missing"), {});
  view.foldedBlocks->set(QStringLiteral("b:missing"), {});
  stored.presentation = view;
  // The folds have to arrive as stored data, so the library is closed before the file is replaced,
  // and the store pointer is taken afresh from the reopened library.
  library.close();
  library.writeLibrary(stored);
  store = &library.open();

  const Archive saved = store->archiveIncludingViewports();
  ASSERT_TRUE(saved.presentation && saved.presentation->foldedBlocks);
  // Of four keys, the two ending in an existing block's id remain. The "x:" key shows that the
  // prefix letter does not matter, and its empty set shows that having no folds is no reason to
  // drop it. Both "missing" keys name neither a thought nor a block.
  EXPECT_EQ(saved.presentation->foldedBlocks->size(), 2);
  EXPECT_TRUE(saved.presentation->foldedBlocks->contains(QStringLiteral("b:") + block));
  EXPECT_TRUE(saved.presentation->foldedBlocks->contains(QStringLiteral("x:") + block));

  // An empty but present fold map keeps the presentation.
  library.close();
  view.foldedBlocks = LibraryPresentation::FoldedBlocks();
  stored.presentation = view;
  library.writeLibrary(stored);
  store = &library.open();
  EXPECT_TRUE(store->archiveIncludingViewports().presentation.has_value());
}

TEST_F(Viewports, ReadingPositionsAreRecordedOnceAndOnlyForAvailableWritableContent) {
  std::int64_t revision = store->saving().revision();
  store->rememberReadingPosition(at(4), ContentRef::thought(one), true);
  EXPECT_EQ(store->saving().revision(), revision + 2); // the position, then the save request
  EXPECT_TRUE(store->saving().scheduled());

  // Lets the delayed save come due, then waits for it to be written, so the repeated position
  // below is judged against a store with nothing unsaved.
  library.delays.advance(SavePipeline::kSaveDelay);
  ASSERT_TRUE(await(store->saving().flushAsync()));
  revision = store->saving().revision();
  store->rememberReadingPosition(at(4), ContentRef::thought(one), true);
  EXPECT_EQ(store->saving().revision(), revision);
  // A timer may still be pending; what must not happen is a scheduled save together with unsaved
  // changes.
  EXPECT_FALSE(store->saving().scheduled() && store->saving().needsSave());

  // Recorded without a save: marked unsaved, written by the next save.
  store->rememberReadingPosition(at(5), ContentRef::thought(one), false);
  EXPECT_TRUE(store->saving().needsSave());
  EXPECT_TRUE(await(store->saving().finishPendingSave()));
  EXPECT_EQ(*library.readBack().presentation->reading.find(QStringLiteral("t:") + one), at(5));

  Archive next = store->archive();
  Thought trashed = *next.collection.thoughts.find(two);
  trashed.trashed = library.clock.now();
  next.collection.thoughts.set(two, trashed);
  // Two is now in the Trash, so the position below is refused even though the call asks for a
  // save.
  store->setArchive(next);
  store->rememberReadingPosition(at(6), ContentRef::thought(two), true);
  EXPECT_FALSE(store->viewports().presentation().reading.contains(QStringLiteral("t:") + two));
}

} // namespace
} // namespace velmora::testing

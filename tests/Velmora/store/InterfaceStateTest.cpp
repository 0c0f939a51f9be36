// The interface state as one value: which signal group a field belongs to,
// which fields reach the preferences (only those that changed), and the one
// assignment path on the store with its follow-up rules.
#include "StoreTestSupport.h"

#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/Preferences.h"

namespace velmora::testing {
namespace {

// The tests follow interface state from a plain value to its effects. Two states are compared to
// find the signal groups that differ, or to write the changed fields to the preferences; then a
// real store takes one update, and its signals, its log and its remembered selection are checked.
// The last two tests cover neighbouring rules on plain values: which undo history a command acts
// on, and how live cameras and reading positions are merged into the archive to be saved. Only the
// store test needs a library on disk.
TEST(InterfaceStateValue, EachFieldBelongsToItsGroup) {
  struct Case {
    const char* name;
    std::function<void(InterfaceState&)> change;
    InterfaceChanges expected;
  };
  // A group left out of the expected value stays false, and the whole value is compared, so a
  // field that also touches a second group fails its case.
  const Case cases[] = {
      {"search", [](InterfaceState& s) { s.showSearch = true; }, {.pages = true}},
      {"destination", [](InterfaceState& s) { s.browserDestination = BrowserDestination::history; }, {.pages = true}},
      {"pinned", [](InterfaceState& s) { s.pinnedWorkspaceIDs = {QStringLiteral("W")}; }, {.sidebar = true}},
      {"card",
       [](InterfaceState& s) { s.selectedCard = ContentRef::thought(QStringLiteral("T")); },
       {.selection = true}},
      {"offer", [](InterfaceState& s) { s.workspaceRemovalUndo = Timestamp{3}; }, {.notice = true}},
      {"token", [](InterfaceState& s) { s.editorFocusToken = QStringLiteral("x"); }, {.editorRequests = true}},
      {"heading",
       [](InterfaceState& s) { s.editorCurrentHeadings[QStringLiteral("t:T")] = QStringLiteral("H"); },
       {.outline = true}},
  };
  for (const Case& c : cases) {
    // A fresh default state for each case keeps the difference to a single field.
    InterfaceState changed;
    c.change(changed);
    EXPECT_EQ(interfaceChanges(InterfaceState{}, changed), c.expected) << c.name;
  }
  EXPECT_FALSE(interfaceChanges(InterfaceState{}, InterfaceState{}).any());
}

TEST(InterfaceStateValue, OnlyChangedPersistedFieldsAreWritten) {
  QTemporaryDir dir;
  Preferences preferences(dir.filePath(QStringLiteral("p.ini")));
  InterfaceState before;
  InterfaceState after = before;
  after.showSearch = true; // not persisted
  after.browserDestination = BrowserDestination::library;
  writeInterfacePreferences(preferences, before, after);
  // One changed field gives two keys, the destination and whether the browser is visible. The
  // search flag changed as well but leaves no key.
  EXPECT_EQ(preferences.allKeys(),
            (QStringList{QStringLiteral("browserDestination"), QStringLiteral("browserVisible")}));
  EXPECT_EQ(preferences.value(preferenceKeys::browserDestination).toString(), QStringLiteral("library"));

  InterfaceState hidden = after;
  hidden.browserDestination.reset();
  hidden.showLibrary = false;
  // Compared with the state written last, not with the first one. Clearing the destination removes
  // its key instead of storing an empty value, while the visible flag stays and turns false.
  writeInterfacePreferences(preferences, after, hidden);
  EXPECT_FALSE(preferences.contains(preferenceKeys::browserDestination));
  EXPECT_EQ(preferences.value(preferenceKeys::browserVisible).toBool(), false);
  EXPECT_EQ(preferences.value(preferenceKeys::libraryVisible).toBool(), false);
}

TEST(InterfaceStateStore, OneUpdateIsOneSignalPerGroupAndItsFollowUpRulesRunOnce) {
  TemporaryLibrary library;
  Archive stored;
  stored.collection = libraryWithThoughts({QStringLiteral("One")}, library.clock.now());
  const QString one = thoughtTitled(stored.collection, "One");
  Workspace canvas = Workspace::make(QStringLiteral("W"), QStringLiteral("Canvas"), std::nullopt,
                                     {Card{ContentRef::thought(one)}}, library.clock);
  stored.collection.workspaces.set(canvas.id, canvas);
  // An open canvas is needed here: the selected card is remembered under this workspace's id,
  // which the check on the presentation reads.
  stored.session = AppSession{std::nullopt, QStringLiteral("W"), true};
  library.writeLibrary(stored);
  AppStore& store = library.open();
  library.neighbours.clear();
  // Waits out a save left over from opening. Otherwise the scheduled save checked at the end might
  // not come from the update.
  ASSERT_TRUE(await(store.saving().finishPendingSave()));

  int pages = 0, selection = 0, notice = 0;
  QObject::connect(&store, &AppStore::pagesChanged, &store, [&] { ++pages; });
  QObject::connect(&store, &AppStore::selectionChanged, &store, [&] { ++selection; });
  QObject::connect(&store, &AppStore::noticeChanged, &store, [&] { ++notice; });
  // Two of the three fields belong to the pages group, yet the group is announced once because the
  // comparison runs after the whole function has changed the state.
  store.updateInterface([&](InterfaceState& ui) {
    ui.showTrash = true;
    ui.browserDestination = BrowserDestination::library;
    ui.selectedCard = ContentRef::thought(one);
  });
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(selection, 1);
  EXPECT_EQ(notice, 0);
  // The follow-up runs per update too: two page fields changed, one renewal is logged.
  EXPECT_EQ(std::ranges::count(library.neighbours.log, "library.renewRequest"), 1);
  // The card is remembered with the library, so a save follows.
  EXPECT_EQ(store.viewports().presentation().workspaces.at(QStringLiteral("W")).selected, ContentRef::thought(one));
  EXPECT_TRUE(store.saving().scheduled());

  // The same value again changes nothing and announces nothing.
  store.updateInterface([&](InterfaceState& ui) { ui.showTrash = true; });
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(std::ranges::count(library.neighbours.log, "library.renewRequest"), 1);
}

TEST(UndoScopeChoice, TheCurrentViewOrTheNewerLifecycleStep) {
  // The flag decides before the session is looked at. Without it the order is open workspace, then
  // thought under its t: key, then the library's own history.
  EXPECT_EQ(historyKeyFor(AppSession{}, true), undoScopes::tasks);
  // Both a thought and a workspace are set, and the workspace wins.
  EXPECT_EQ(historyKeyFor(AppSession{ContentRef::thought(QStringLiteral("T")), QStringLiteral("W"), false}, false),
            QStringLiteral("W"));
  EXPECT_EQ(historyKeyFor(AppSession{ContentRef::thought(QStringLiteral("T")), std::nullopt, false}, false),
            QStringLiteral("t:T"));
  EXPECT_EQ(historyKeyFor(AppSession{}, false), undoScopes::library);

  // Builds a step from the time it was made and, if given, the time it was last undone or redone.
  auto step = [](double time, std::optional<double> traversed = std::nullopt) {
    HistoryEntry entry;
    entry.time = Timestamp{time};
    if (traversed) entry.traversedAt = Timestamp{*traversed};
    return entry;
  };
  Archive::Histories histories;
  // With no histories at all the current view's key comes back, so the caller gets a key even when
  // there is nothing to undo.
  EXPECT_EQ(nextHistoryKeyIn(histories, QStringLiteral("t:T"), false), QStringLiteral("t:T"));
  // The current view has no steps yet, so the lifecycle step made at 10 is the newer one.
  histories.set(undoScopes::lifecycle, History{{step(10)}, {}});
  EXPECT_EQ(nextHistoryKeyIn(histories, QStringLiteral("t:T"), false), undoScopes::lifecycle);
  histories.set(QStringLiteral("t:T"), History{{step(10)}, {}});
  EXPECT_EQ(nextHistoryKeyIn(histories, QStringLiteral("t:T"), false), QStringLiteral("t:T")) << "ties: current";
  // Made at 5 but traversed at 20. Going by the time it was made, 5 would lose to the lifecycle
  // step's 10; the traversal time 20 wins.
  histories.set(QStringLiteral("t:T"), History{{step(5, 20)}, {}});
  EXPECT_EQ(nextHistoryKeyIn(histories, QStringLiteral("t:T"), false), QStringLiteral("t:T")) << "traversal time";
  // The last argument selects the redo stacks. Both are empty, so the current view is kept as in
  // the case without histories.
  EXPECT_EQ(nextHistoryKeyIn(histories, QStringLiteral("t:T"), true), QStringLiteral("t:T")) << "empty redo stacks";
}

TEST(StoreViewportsValue, TheSavedArchiveCarriesLiveCamerasAndOnlyExistingContent) {
  Archive archive;
  archive.collection = libraryWithThoughts({QStringLiteral("One")}, Timestamp{0});
  const QString one = thoughtTitled(archive.collection, "One");
  Workspace moved = Workspace::make(QStringLiteral("W"), QStringLiteral("Canvas"), std::nullopt, {}, ManualClock{});
  moved.zoom = 1.5;
  archive.collection.workspaces.set(moved.id, moved);
  StoreViewports viewports = StoreViewports::from(archive);
  EXPECT_EQ(viewports.presentation().visitedCanvases, std::set<QString>{QStringLiteral("W")});

  const ReadingPosition position{ReadingAnchor{QStringLiteral("B"), 0, 4}, ReadingAnchor{QStringLiteral("B"), 0, 0}, 1,
                                 false};
  // The result tells whether anything changed, so repeating the same position gives false.
  EXPECT_TRUE(viewports.rememberReadingPosition(ContentRef::thought(one), position));
  EXPECT_FALSE(viewports.rememberReadingPosition(ContentRef::thought(one), position));
  // A position for content that is not in the library is accepted here and dropped later, when the
  // archive to save is put together.
  EXPECT_TRUE(viewports.rememberReadingPosition(ContentRef::thought(QStringLiteral("gone")), position));
  // A zoom of 0.1 lies below the minimum and comes out of the saved archive as kMinimumZoom.
  // Repeating the same out-of-range camera must still count as no change.
  EXPECT_TRUE(viewports.moveCanvasCamera(QStringLiteral("W"), CanvasViewport{0.1, 3, 4}));
  EXPECT_FALSE(viewports.moveCanvasCamera(QStringLiteral("W"), CanvasViewport{0.1, 3, 4}));

  const Archive saved = viewports.including(archive);
  EXPECT_EQ(saved.collection.workspaces.find(QStringLiteral("W"))->zoom, CanvasViewport::kMinimumZoom);
  ASSERT_TRUE(saved.presentation.has_value());
  // Two positions were remembered, but the one for the missing thought is left out.
  EXPECT_EQ(saved.presentation->reading.size(), 1);
  EXPECT_TRUE(saved.presentation->reading.contains(ContentRef::thought(one).id()));
}

} // namespace
} // namespace velmora::testing

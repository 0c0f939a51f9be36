// Creating the store from a new, an existing and an unreadable library, the
// order in which it builds and calls its neighbours, and the interface state
// it reads from the preferences.
#include "StoreTestSupport.h"

#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Two thoughts and an activity ledger: a library to which opening has nothing to add. Tests that
// need an unsaved library take something away or add a workspace.
Archive existingArchive(Timestamp now) {
  Archive archive;
  archive.collection = libraryWithThoughts({QStringLiteral("One"), QStringLiteral("Two")}, now);
  archive.activity = ActivityLedger{ActivityPolicy::fresh(now, true), std::nullopt, {}};
  return archive;
}

// Follows a new library from opening to its first save. Opening prepares everything in memory and
// schedules the save; the database file appears when that save runs.
TEST(StoreCreation, NewLibraryGetsAFirstThoughtReadyForTypingAndIsSavedNotBackedUp) {
  TemporaryLibrary library;
  AppStore& store = library.open();

  const Collection& collection = store.archive().collection;
  ASSERT_EQ(collection.thoughts.size(), 1);
  // A reference into the store's own archive, not a copy, so the final comparison with the disk is
  // against the store's current state.
  const Thought& first = collection.thoughts.begin()->second;
  ASSERT_EQ(first.blocks.size(), 1u);
  // The first thought is focused and has one empty block, so typing can start without another
  // step.
  EXPECT_EQ(collection.blocks.find(first.blocks.front())->text, QString());
  EXPECT_EQ(store.archive().session.focused, ContentRef::thought(first.id));
  EXPECT_EQ(store.interface().editorFocusIntent, EditorFocusIntent::editing);
  EXPECT_TRUE(store.saving().needsSave());
  EXPECT_TRUE(store.saving().scheduled());
  EXPECT_TRUE(store.archive().activity.has_value());
  EXPECT_FALSE(store.readOnly());
  // A library that is about to be saved for the first time has nothing on disk yet to back up.
  EXPECT_EQ(library.neighbours.backupsOffered(true), 0);
  // Opening wrote nothing; the save does, 250 ms later.
  EXPECT_FALSE(QFileInfo::exists(library.databasePath()));
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_TRUE(await(store.saving().finishPendingSave()));
  // Read back from the file, so this checks what was written and not what the store remembers.
  EXPECT_EQ(library.readBack().collection, collection);
}

// With no save due, opening itself has to offer the day's backup. Compare the next test, where a
// save is pending and opening offers none.
TEST(StoreCreation, ExistingLibraryOpenedUnchangedOffersTheDaysFirstBackupInsteadOfSaving) {
  TemporaryLibrary library;
  const Archive stored = existingArchive(library.clock.now());
  library.writeLibrary(stored);

  AppStore& store = library.open();
  // The whole archive is compared, so anything that opening adds or adjusts would show here and
  // also explain a failed needsSave check below.
  EXPECT_EQ(store.archive(), stored);
  EXPECT_FALSE(store.saving().needsSave());
  EXPECT_FALSE(store.saving().scheduled());
  // An existing library opens for reading; a new one opens for editing.
  EXPECT_EQ(store.interface().editorFocusIntent, EditorFocusIntent::reading);
  EXPECT_EQ(library.neighbours.backupsOffered(true), 1);
  EXPECT_FALSE(library.neighbours.logged("activity.newLedger"));
}

TEST(StoreCreation, ExistingLibraryWithoutLedgerGetsOneAndMustBeSaved) {
  TemporaryLibrary library;
  Archive stored = existingArchive(library.clock.now());
  // The ledger is removed before writing, which makes its absence the one difference from the
  // unchanged library above.
  stored.activity.reset();
  library.writeLibrary(stored);

  AppStore& store = library.open();
  ASSERT_TRUE(store.archive().activity.has_value());
  // The store and the test share one clock that stands still here, so the start time can be
  // compared exactly.
  EXPECT_EQ(store.archive().activity->policy.started, library.clock.now());
  // The added ledger is a change to the archive: it schedules a save, and the backup is not
  // offered during opening.
  EXPECT_TRUE(store.saving().needsSave());
  EXPECT_TRUE(store.saving().scheduled());
  EXPECT_EQ(library.neighbours.backupsOffered(true), 0);
}

TEST(StoreCreation, MovedCanvasesCountAsVisitedAndANewVisitMakesTheLibraryUnsaved) {
  TemporaryLibrary library;
  Archive stored = existingArchive(library.clock.now());
  Workspace still =
      Workspace::make(QStringLiteral("W-still"), QStringLiteral("Still"), std::nullopt, {}, library.clock);
  Workspace zoomed =
      Workspace::make(QStringLiteral("W-zoomed"), QStringLiteral("Zoomed"), std::nullopt, {}, library.clock);
  // The two workspaces are made alike except for this zoom, so it alone decides that "W-zoomed"
  // counts as visited and "W-still" does not.
  zoomed.zoom = 1.5;
  stored.collection.workspaces.set(still.id, still);
  stored.collection.workspaces.set(zoomed.id, zoomed);
  library.writeLibrary(stored);

  AppStore& store = library.open();
  EXPECT_EQ(store.viewports().presentation().visitedCanvases, std::set<QString>{QStringLiteral("W-zoomed")});
  // The visit is not in the stored archive, so finding it leaves the library different from the
  // disk.
  EXPECT_TRUE(store.saving().needsSave());

  // Once saved with the visit, the next launch finds nothing to save.
  EXPECT_TRUE(await(store.saving().finishPendingSave()));
  // Without the saved visit, each launch would find the zoomed canvas anew and want to save again.
  AppStore& again = library.restart();
  EXPECT_FALSE(again.saving().needsSave());
}

// Contents that cannot be read must stay as they are. The store therefore opens empty and
// read-only, and the steps that would add to or back up the library are left out.
TEST(StoreCreation, UnreadableLibraryOpensReadOnlyAndEmptyWithTheStorageError) {
  TemporaryLibrary library;
  {
    // The inner scope closes the file, which puts its bytes on disk before they are read below.
    QFile damaged(library.databasePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The file has to have content: a zero-byte one would be taken for an interrupted first start
    // and replaced.
    damaged.write(QByteArray(4096, 'x'));
  }
  const QByteArray before = [&] {
    QFile file(library.databasePath());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }();

  AppStore& store = library.open();
  EXPECT_TRUE(store.readOnly());
  ASSERT_TRUE(store.saving().error().has_value());
  EXPECT_FALSE(store.saving().error()->isEmpty());
  // Empty means truly empty: the first thought that a new library gets is not added, so the view
  // cannot be mistaken for a fresh start.
  EXPECT_TRUE(store.archive().collection.thoughts.empty());
  EXPECT_FALSE(store.archive().activity.has_value());
  EXPECT_FALSE(library.neighbours.logged("activity.newLedger"));
  EXPECT_FALSE(library.neighbours.logged("content.reconcileSuggestedCards"));
  EXPECT_EQ(library.neighbours.backupsOffered(true), 0);
  // The description repair is scheduled even here, while the ledger, the suggested cards and the
  // backup are skipped.
  EXPECT_TRUE(library.neighbours.logged("notion.scheduleDescriptionRepair"));
  EXPECT_FALSE(store.saving().scheduled());

  // Nothing saves, nothing undoes, and the damaged file is left alone.
  EXPECT_FALSE(store.saving().flush());
  // The asynchronous ways of saving must refuse as the direct one does, because a success from any
  // of them would say that a read-only library was written.
  EXPECT_FALSE(await(store.saving().flushAsync()));
  EXPECT_FALSE(await(store.saving().finishPendingSave()));
  QFile file(library.databasePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared after the save attempts, so this covers them as well as the opening.
  EXPECT_EQ(file.readAll(), before);
}

// Pins the complete sequence of calls while a new library's store is created. ElementsAre accepts
// neither an extra entry nor a missing or moved one, so adding a call to creation means adding it
// here in its place.
TEST(StoreCreation, BuildsAndCallsItsNeighboursInCreationOrder) {
  TemporaryLibrary library;
  // The preferences are read during creation, so they must be filled before open().
  Preferences& preferences = library.preferences();
  preferences.setValue(preferenceKeys::libraryScope, QStringLiteral("workspaces"));
  // Stored as a number and logged with six decimals, hence "1000.000000" below.
  preferences.setValue(preferenceKeys::historyAnchor, 1000.0);
  preferences.setValue(preferenceKeys::browserVisible, true);
  preferences.setValue(preferenceKeys::browserDestination, QStringLiteral("history"));
  preferences.setValue(preferenceKeys::taskListState, QByteArray("{\"page\":\"all\"}"));
  preferences.setValue(preferenceKeys::tasksVisible, true);

  library.open();
  // Restored values go in before the matching callbacks are set: the scope before setScopeChanged,
  // the anchor before setSaveAnchor, the task state before tasks.setSave. In the reverse order,
  // restoring a value could be reported as a change and written again.
  EXPECT_THAT(library.neighbours.log,
              ElementsAre("make searchSession", "make librarySession", "make historySession", "make taskListSession",
                          "activity.newLedger", "content.reconcileWorkspaceAvailability",
                          "content.reconcileSuggestedCards", "make intelligence", "make workspaceDiscovery 4000ms",
                          "library.setScope workspaces", "history.restoreAnchor 1000.000000", "history.setSaveAnchor",
                          "library.setScopeChanged", "library.renewRequest",
                          "tasks.restoreSavedState {\"page\":\"all\"}", "tasks.setCommitEditing", "tasks.setSave",
                          "library.renewRequest", "notion.scheduleDescriptionRepair"));
}

TEST(StoreCreation, ExistingAndReadOnlyLibrariesEndTheirCreationDifferently) {
  TemporaryLibrary existing;
  existing.writeLibrary(existingArchive(existing.clock.now()));
  existing.open();
  // The last two entries are enough here: the backup offer takes its place just before the
  // description repair, which ends both sequences.
  std::vector<std::string> tail(existing.neighbours.log.end() - 2, existing.neighbours.log.end());
  EXPECT_THAT(tail, ElementsAre("backup newDayOnly", "notion.scheduleDescriptionRepair"));

  TemporaryLibrary unreadable;
  QFile damaged(unreadable.databasePath());
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not a database");
  // Closed explicitly, because the object lives to the end of the test and its bytes must be on
  // disk before the store opens.
  damaged.close();
  unreadable.open();
  // Compared with the new library's sequence, the ledger, the suggested cards and the backup are
  // absent. Workspace availability is still reconciled, and the callbacks are still set. With no
  // scope stored, it starts as thoughts.
  EXPECT_THAT(
      unreadable.neighbours.log,
      ElementsAreArray({"make searchSession", "make librarySession", "make historySession", "make taskListSession",
                        "content.reconcileWorkspaceAvailability", "make intelligence", "make workspaceDiscovery 4000ms",
                        "library.setScope thoughts", "history.setSaveAnchor", "library.setScopeChanged",
                        "tasks.setCommitEditing", "tasks.setSave", "notion.scheduleDescriptionRepair"}));
}

TEST(StoreCreation, RemembersTheSelectedCardOfTheOpenWorkspace) {
  TemporaryLibrary library;
  Archive stored = existingArchive(library.clock.now());
  const QString one = thoughtTitled(stored.collection, QStringLiteral("One"));
  Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Canvas"), std::nullopt,
                                        {Card{ContentRef::thought(one)}}, library.clock);
  stored.collection.workspaces.set(workspace.id, workspace);
  // The session has no focused reference but names the workspace as the open one, which is what
  // makes its remembered card apply.
  stored.session = AppSession{std::nullopt, workspace.id, true};
  LibraryPresentation presentation;
  // The selection is stored with the presentation, by workspace id, and not in the session.
  presentation.workspaces[workspace.id] = WorkspacePosition{ContentRef::thought(one)};
  stored.presentation = presentation;
  library.writeLibrary(stored);

  AppStore& store = library.open();
  EXPECT_EQ(store.interface().selectedCard, ContentRef::thought(one));
  // Remembering what was already remembered changes nothing to save.
  EXPECT_FALSE(store.saving().needsSave());
  // Moving past the save delay would start a save scheduled by mistake, one that the check right
  // after opening might not show.
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_FALSE(store.saving().isSaving());
}

// ---- interface state in the preferences ----

struct PreferenceCase {
  // Also the suffix of the generated test name, so it must be unique and made of letters, digits
  // or underscores.
  const char* name;
  // Set before the store opens. The values are deliberately of mixed types: a flag may be stored
  // as a boolean or as text.
  std::vector<std::pair<QLatin1String, QVariant>> stored;
  bool showLibrary;
  // Empty when the browser is not showing, whether it is hidden or the tasks have taken its place.
  std::optional<BrowserDestination> destination;
  bool browsingTasks;
  SearchScope scope;
  // What the preferences hold afterwards ("" = absent).
  QString browserVisibleAfter;
  // Can differ from what was stored: "elsewhere" becomes "library", and showing tasks clears it.
  QString destinationAfter;
};

// Adds nothing to the base class; it exists to give the parameterized test its name and parameter
// type.
class StorePreferences : public ::testing::TestWithParam<PreferenceCase> {};

TEST_P(StorePreferences, ReadAtCreationAndWrittenBack) {
  const PreferenceCase& c = GetParam();
  TemporaryLibrary library;
  for (const auto& [key, value] : c.stored) library.preferences().setValue(key, value);
  AppStore& store = library.open();

  EXPECT_EQ(store.interface().showLibrary, c.showLibrary);
  EXPECT_EQ(store.interface().browserDestination, c.destination);
  EXPECT_EQ(store.interface().browsingTasks, c.browsingTasks);
  EXPECT_EQ(store.librarySession().scope(), c.scope);
  Preferences& preferences = library.preferences();
  // Checked for every row: the older flag is gone after creation. In the row that stores it, its
  // meaning has moved to the destination "history".
  EXPECT_FALSE(preferences.contains(preferenceKeys::libraryHistoryVisible));
  // Written on every launch, "false" included, while the browser's keys stay absent on a first
  // launch. Comparing as text covers booleans and strings alike.
  EXPECT_EQ(preferences.value(preferenceKeys::tasksVisible).toString(), c.browsingTasks ? "true" : "false");
  // An absent key yields an invalid QVariant, whose text is empty and so equals the "" in the
  // table.
  EXPECT_EQ(preferences.value(preferenceKeys::browserVisible).toString(), c.browserVisibleAfter);
  EXPECT_EQ(preferences.value(preferenceKeys::browserDestination).toString(), c.destinationAfter);
}

// Two rows are easily confused. With browserVisible false, the stored destination "history" is
// kept for later. With tasksVisible true, the tasks win over a visible browser: browserVisible
// becomes "false" and the stored "library" is removed. Unusable values fall back instead of
// failing: libraryVisible "yes" is no boolean, so the library stays shown, and the scope "all"
// opens thoughts.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorePreferences,
    ::testing::Values(
        PreferenceCase{"firstLaunch", {}, true, std::nullopt, false, SearchScope::thoughts, "", ""},
        PreferenceCase{"historyShown",
                       {{preferenceKeys::browserVisible, true}, {preferenceKeys::browserDestination, "history"}},
                       true,
                       BrowserDestination::history,
                       false,
                       SearchScope::thoughts,
                       "true",
                       "history"},
        PreferenceCase{"olderHistoryFlag",
                       {{preferenceKeys::browserVisible, true}, {preferenceKeys::libraryHistoryVisible, true}},
                       true,
                       BrowserDestination::history,
                       false,
                       SearchScope::thoughts,
                       "true",
                       "history"},
        PreferenceCase{"unknownDestinationFallsBackToLibrary",
                       {{preferenceKeys::browserVisible, "true"}, {preferenceKeys::browserDestination, "elsewhere"}},
                       true,
                       BrowserDestination::library,
                       false,
                       SearchScope::thoughts,
                       "true",
                       "library"},
        PreferenceCase{"browserHidden",
                       {{preferenceKeys::browserVisible, false}, {preferenceKeys::browserDestination, "history"}},
                       true,
                       std::nullopt,
                       false,
                       SearchScope::thoughts,
                       "false",
                       "history"},
        PreferenceCase{"tasksWin",
                       {{preferenceKeys::browserVisible, true},
                        {preferenceKeys::browserDestination, "library"},
                        {preferenceKeys::tasksVisible, true}},
                       true,
                       std::nullopt,
                       true,
                       SearchScope::thoughts,
                       "false",
                       ""},
        PreferenceCase{"scopeAllOpensThoughts",
                       {{preferenceKeys::libraryScope, "all"}},
                       true,
                       std::nullopt,
                       false,
                       SearchScope::thoughts,
                       "",
                       ""},
        PreferenceCase{"scopeWorkspaces",
                       {{preferenceKeys::libraryScope, "workspaces"}},
                       true,
                       std::nullopt,
                       false,
                       SearchScope::workspaces,
                       "",
                       ""},
        PreferenceCase{"libraryVisibleNotABoolean",
                       {{preferenceKeys::libraryVisible, "yes"}},
                       true,
                       std::nullopt,
                       false,
                       SearchScope::thoughts,
                       "",
                       ""},
        PreferenceCase{"libraryHidden",
                       {{preferenceKeys::libraryVisible, false}},
                       false,
                       std::nullopt,
                       false,
                       SearchScope::thoughts,
                       "",
                       ""}),
    [](const ::testing::TestParamInfo<PreferenceCase>& test) { return std::string(test.param.name); });

TEST(StorePreferencesWriteBack, HooksAndObserversWriteAtOnceAndSurviveARelaunch) {
  TemporaryLibrary library;
  AppStore& store = library.open();
  // These ids name no workspace in the new library, yet they come back after the restart: pinned
  // ids are not filtered by what exists.
  store.updateInterface([&](InterfaceState& ui) {
    ui.pinnedWorkspaceIDs = {QStringLiteral("W1"), QStringLiteral("W2")};
  });
  store.updateInterface([&](InterfaceState& ui) { ui.showEditorOutline = true; });
  store.updateInterface([&](InterfaceState& ui) { ui.showLibrary = false; });
  // The scope changes through the library session, not through the interface state, so this goes
  // by the callback set during creation.
  store.librarySession().setScope(SearchScope::workspaces);
  SidebarHistory history{{}, {}, {QStringLiteral("recent")}};
  store.updateInterface([&](InterfaceState& ui) { ui.sidebarHistory = history; });
  // Saves the library itself, so that the restart finds the first thought on disk instead of
  // making another new library.
  ASSERT_TRUE(await(store.saving().finishPendingSave()));

  AppStore& again = library.restart();
  EXPECT_EQ(again.interface().pinnedWorkspaceIDs, (std::vector<QString>{QStringLiteral("W1"), QStringLiteral("W2")}));
  EXPECT_TRUE(again.interface().showEditorOutline);
  EXPECT_FALSE(again.interface().showLibrary);
  EXPECT_EQ(again.librarySession().scope(), SearchScope::workspaces);
  // Just the collapsed part is compared, because the list of thoughts is brought up to date with
  // the library and no longer equals the empty one set above.
  EXPECT_EQ(again.interface().sidebarHistory.collapsed, history.collapsed);
  // The first thought is live, so the steadied history lists it.
  EXPECT_EQ(again.interface().sidebarHistory.thoughts.size(), 1u);
}

TEST(StoreCommitHook, WithoutOpenEditorsOnlyStartsANewEditingSession) {
  TemporaryLibrary library;
  AppStore& store = library.open();
  // A copy, so that the later comparison is with the old id and not with the store's current one.
  const QString before = store.transactions().editingSessionID();
  const std::int64_t revision = store.saving().revision();
  store.commitOpenEditors();
  EXPECT_NE(store.transactions().editingSessionID(), before);
  // The revision stands still: with no editor open there is no text to commit, so starting a new
  // editing session must not make the library look changed.
  EXPECT_EQ(store.saving().revision(), revision);
}

} // namespace
} // namespace velmora::testing

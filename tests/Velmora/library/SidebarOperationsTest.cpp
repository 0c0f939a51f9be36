/*
 * Checks the operations behind the sidebar: pinning workspaces, folding sections, renaming
 * thoughts, listing recents and opening the task and library pages. The tests fill the library,
 * make the store, call the operation on it and read the outcome from the interface state, the
 * archive or the navigation places. Pins and folds live in the interface state, while a rename
 * changes the archive and its undo history.
 */
#include "Velmora/store/PageBrowsing.h"
#include "Velmora/store/SidebarPinning.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/ThoughtRenaming.h"
#include "Velmora/store/Transactions.h"

#include "tests/Velmora/library/LibraryStoreFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

class SidebarOperationsTest : public LibraryStoreFixture {
protected:
  const std::vector<QString>& pins() const { return store->interface().pinnedWorkspaceIDs; }
  const std::set<QString>& collapsed() const { return store->interface().sidebarHistory.collapsed; }
};

TEST_F(SidebarOperationsTest, PinsKeepTheirOrderAndUnfoldThePinnedSection) {
  const QString a = addWorkspace(QStringLiteral("A"));
  const QString b = addWorkspace(QStringLiteral("B"));
  const QString c = addWorkspace(QStringLiteral("C"));
  const QString exploring = addWorkspace(QStringLiteral("E"), false);
  makeStore();
  toggleWorkspacePin(*store, a);
  toggleWorkspacePin(*store, b);
  toggleWorkspacePin(*store, c);
  // The second toggle takes b out again; a and c keep the order they were pinned in.
  toggleWorkspacePin(*store, b);
  EXPECT_EQ(pins(), (std::vector{a, c}));
  toggleSidebarSection(*store, QStringLiteral("pinned"));
  EXPECT_TRUE(collapsed().contains(QStringLiteral("pinned")));
  // Unpinning leaves the fold alone; pinning unfolds.
  toggleWorkspacePin(*store, a);
  EXPECT_TRUE(collapsed().contains(QStringLiteral("pinned")));
  toggleWorkspacePin(*store, a);
  toggleWorkspacePin(*store, b);
  // Unpinning a left {c}; pinned again, a goes to the end rather than to its old place, and b
  // after it.
  EXPECT_EQ(pins(), (std::vector{c, a, b}));
  EXPECT_FALSE(collapsed().contains(QStringLiteral("pinned")));
  // Made with false, this workspace cannot be pinned, so the count stays at three.
  toggleWorkspacePin(*store, exploring);
  EXPECT_EQ(pins().size(), 3u);

  // An id stored twice goes with one unpin.
  store->updateInterface([&](InterfaceState& ui) { ui.pinnedWorkspaceIDs = {a, c, a}; });
  toggleWorkspacePin(*store, a);
  EXPECT_EQ(pins(), (std::vector{c}));
  // Folds are stored with the sidebar's memory.
  EXPECT_EQ(SidebarHistory::read(*preferences).collapsed, collapsed());
}

TEST_F(SidebarOperationsTest, PinningIsAllowedWhileRenamingIsRefusedReadOnly) {
  const QString a = addWorkspace(QStringLiteral("A"));
  const ContentRef thought = addThoughtOf(QStringLiteral("Notes"), {QStringLiteral("Notes")});
  makeStore();
  // Holding the saving makes the store read-only. That is asserted first, because on a writable
  // store the refusal below would prove nothing.
  store->saving().hold();
  ASSERT_TRUE(store->readOnly());
  toggleWorkspacePin(*store, a);
  EXPECT_EQ(pins(), (std::vector{a}));
  EXPECT_FALSE(renameThought(*store, thought.rawID, QStringLiteral("New")));
  store->saving().release();
}

TEST_F(SidebarOperationsTest, RenamingTrimsRefusesBadNamesAndRecordsOneStep) {
  const ContentRef thought = addThoughtOf(QStringLiteral("Notes"), {QStringLiteral("Notes")});
  makeStore();
  struct Case {
    const char* name;
    bool accepted;
  };
  // A name passes if something is left after trimming and it is a single line. The last one holds
  // U+2028, the Unicode line separator, which counts as a line break just like a newline.
  const Case cases[] = {{"  Trip  ", true}, {"   ", false}, {"one\ntwo", false}, {"", false}, {"a\u2028b", false}};
  for (const Case& c : cases) EXPECT_EQ(acceptableThoughtName(QString::fromUtf8(c.name)), c.accepted) << c.name;

  const std::int64_t writing = store->revisions().canvasWriting;
  // The stored title, chosen for the first time: the mark moves and the
  // writing revision with it (the search index then finds the name).
  EXPECT_TRUE(renameThought(*store, thought.rawID, QStringLiteral(" Notes ")));
  EXPECT_EQ(store->archive().collection.thoughts.find(thought.rawID)->titleIsUserChosen, true);
  EXPECT_GT(store->revisions().canvasWriting, writing);
  // History is kept by key, and the key is derived from the session the rename was made in.
  const QString scope = historyKeyFor(store->archive().session, false);
  const History* history = store->archive().history.find(scope);
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->undo.size(), 1u);
  EXPECT_EQ(history->undo.back().label, QStringLiteral("Rename thought"));
  // Again: nothing changes and nothing is recorded.
  EXPECT_TRUE(renameThought(*store, thought.rawID, QStringLiteral("Notes")));
  EXPECT_EQ(store->archive().history.find(scope)->undo.size(), 1u);
  EXPECT_FALSE(renameThought(*store, thought.rawID, QStringLiteral("two\nlines")));
  EXPECT_FALSE(renameThought(*store, QStringLiteral("missing"), QStringLiteral("Name")));
}

TEST_F(SidebarOperationsTest, SectionListsSkipTrashAndFillFromRecents) {
  std::vector<QString> saved;
  for (int i = 0; i < 7; ++i) saved.push_back(addWorkspace(QStringLiteral("W%1").arg(i), true, i));
  for (int i = 0; i < 10; ++i) addThoughtOf(QStringLiteral("T%1").arg(i), {QStringLiteral("T%1").arg(i)}, i);
  makeStore();
  toggleWorkspacePin(*store, saved[1]);
  toggleWorkspacePin(*store, saved[4]);
  // Pinned workspaces are left out of the recents: 7 - 2 = 5, and after a third pin 7 - 3 = 4.
  EXPECT_EQ(recentWorkspaceIDs(*store).size(), 5u);
  toggleWorkspacePin(*store, saved[5]);
  EXPECT_EQ(recentWorkspaceIDs(*store).size(), 4u);
  // Ten thoughts exist, and the list stops at eight.
  EXPECT_EQ(sidebarThoughtIDs(*store).size(), 8u);
}

TEST_F(SidebarOperationsTest, BrowsingRecordsAPlaceOnlyWhenThePageChanges) {
  const QString a = addWorkspace(QStringLiteral("A"));
  addThoughtOf(QStringLiteral("Notes"), {QStringLiteral("Notes")});
  makeStore();
  browseTasks(*store, context, std::nullopt);
  EXPECT_TRUE(store->interface().browsingTasks);
  EXPECT_EQ(navigation.back().size(), 1u);
  // The page stays the same and only the workspace passed differs, so no place is added.
  browseTasks(*store, context, a);
  EXPECT_EQ(navigation.back().size(), 1u);
  // Settings shown over the tasks count as another place: returning adds one and closes the
  // settings.
  store->updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  browseTasks(*store, context, std::nullopt);
  EXPECT_EQ(navigation.back().size(), 2u);
  EXPECT_FALSE(store->interface().showSettings);

  mayLeave = false;
  browseLibrary(*store, context, SearchScope::workspaces);
  EXPECT_TRUE(store->interface().browsingTasks);
  // The refused call changed neither the page nor the scope.
  EXPECT_EQ(store->librarySession().scope(), SearchScope::thoughts);
  mayLeave = true;
  browseLibrary(*store, context, SearchScope::workspaces);
  EXPECT_TRUE(store->interface().browsingLibrary());
  EXPECT_FALSE(store->interface().browsingTasks);
  EXPECT_EQ(store->librarySession().scope(), SearchScope::workspaces);
  // This scope is not taken over: workspaces stays. With the page unchanged the count ends at
  // three, from the tasks, the return from the settings and the library.
  browseLibrary(*store, context, SearchScope::all);
  EXPECT_EQ(store->librarySession().scope(), SearchScope::workspaces);
  EXPECT_EQ(navigation.back().size(), 3u);
}

} // namespace

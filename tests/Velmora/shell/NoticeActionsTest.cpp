/*
 * Exercises the four predicates that decide whether a notice may offer its undo or open action.
 * Each test brings a NoticeState and the fixture's archive to a point where one predicate holds,
 * and changes conditions around it to see the action refused. The undo predicates are checked
 * against history entries added through the fixture, the open one against the stored workspaces.
 * Every test gets a new fixture, so entries do not carry over.
 */
#include "Velmora/shell/NoticeActions.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString kTasks = QStringLiteral("tasks");
const QString kLifecycle = QStringLiteral("workspace-lifecycle");
const QString kView = QStringLiteral("workspace:W");
constexpr Timestamp kChange{100};

class NoticeActions : public ::testing::Test {
protected:
  // Appends to the scope's earlier undo entries instead of replacing them, so the latest call
  // supplies the newest one: after 100 and then 101, the back of the list is 101. The history is
  // edited as a copy and must be set back to reach the archive.
  void record(const QString& scope, Timestamp time) {
    History history = archive.history.find(scope) ? *archive.history.find(scope) : History{};
    HistoryEntry entry;
    entry.label = QStringLiteral("Change");
    entry.time = time;
    history.undo.push_back(entry);
    archive.history.set(scope, history);
  }
  Archive archive;
};

TEST_F(NoticeActions, TaskMoveUndoNeedsTheTaskScreenTheSameTextAndTheNewestEntry) {
  const QString moved = QStringLiteral("Moved to “Plans”.");
  record(kTasks, kChange);
  NoticeState state;
  state.browsingTasks = true;
  state.notice = moved;
  state.nextUndoScope = kTasks;
  state.movedTaskNotice = moved;
  state.movedTaskHistoryID = kChange;
  EXPECT_TRUE(canUndoTaskMove(state, archive));

  // Each change is applied to a new copy of the accepted state, so a refusal comes from that
  // change alone.
  auto without = [&](auto change) {
    NoticeState copy = state;
    change(copy);
    return canUndoTaskMove(copy, archive);
  };
  EXPECT_FALSE(without([](NoticeState& s) { s.readOnly = true; }));
  EXPECT_FALSE(without([](NoticeState& s) { s.browsingTasks = false; }));
  EXPECT_FALSE(without([&](NoticeState& s) { s.nextUndoScope = kView; }));
  EXPECT_FALSE(without([](NoticeState& s) { s.notice = QStringLiteral("Something else."); }));
  EXPECT_FALSE(without([](NoticeState& s) { s.movedTaskHistoryID.reset(); }));

  // A newer entry in the same scope withdraws it although the text stays.
  record(kTasks, Timestamp{101});
  EXPECT_FALSE(canUndoTaskMove(state, archive));
}

TEST_F(NoticeActions, WorkspaceRemovalUndoComparesTextScopeAndTime) {
  NoticeState state;
  state.notice = kWorkspaceTrashedNotice;
  state.nextUndoScope = kLifecycle;
  state.workspaceRemovalUndo = kChange;
  EXPECT_FALSE(canUndoWorkspaceRemoval(state, archive)) << "no history yet";
  record(kLifecycle, kChange);
  EXPECT_TRUE(canUndoWorkspaceRemoval(state, archive));
  state.nextUndoScope = kView;
  EXPECT_FALSE(canUndoWorkspaceRemoval(state, archive));
  // The scope is put back first, so that the next refusal can only come from readOnly.
  state.nextUndoScope = kLifecycle;
  state.readOnly = true;
  EXPECT_FALSE(canUndoWorkspaceRemoval(state, archive));
}

TEST_F(NoticeActions, ConnectionRemovalUndoAcceptsBothTextsInTheCurrentViewScope) {
  record(kView, kChange);
  NoticeState state;
  state.historyKey = kView;
  state.nextUndoScope = kView;
  // Scope and time both match the entry recorded above, which leaves the notice text as the only
  // thing the loop varies.
  state.connectionRemovalUndo = ConnectionRemovalUndo{kView, kChange};
  for (const QString& text : {kConnectionRemovedNotice, kManualConnectionRemovedNotice}) {
    state.notice = text;
    EXPECT_TRUE(canUndoConnectionRemoval(state, archive)) << text.toStdString();
  }
  state.connectionRemovalUndo = ConnectionRemovalUndo{QStringLiteral("workspace:Other"), kChange};
  EXPECT_FALSE(canUndoConnectionRemoval(state, archive)) << "removed in another view";
}

TEST_F(NoticeActions, OpenRestoredWorkspaceIgnoresReadOnlyButNotTheTrash) {
  Workspace workspace;
  workspace.id = QStringLiteral("W");
  archive.collection.workspaces.set(workspace.id, workspace);
  NoticeState state;
  // Stays set throughout, so the acceptance below proves that read-only does not block opening.
  state.readOnly = true;
  state.notice = kWorkspaceRestoredNotice;
  state.restoredWorkspaceID = QStringLiteral("W");
  EXPECT_TRUE(canOpenRestoredWorkspace(state, archive));
  workspace.trashed = Timestamp{5};
  archive.collection.workspaces.set(workspace.id, workspace);
  EXPECT_FALSE(canOpenRestoredWorkspace(state, archive));
  state.restoredWorkspaceID = QStringLiteral("missing");
  EXPECT_FALSE(canOpenRestoredWorkspace(state, archive));
}

} // namespace
} // namespace velmora

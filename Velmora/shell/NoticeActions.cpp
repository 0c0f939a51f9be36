#include "Velmora/shell/NoticeActions.h"

namespace velmora {

std::optional<Timestamp> newestUndoTime(const Archive& archive, const QString& scope) {
  const History* history = archive.history.find(scope);
  if (!history || history->undo.empty()) return std::nullopt;
  return history->undo.back().time;
}

bool canUndoTaskMove(const NoticeState& state, const Archive& archive) {
  static const QString tasks = QStringLiteral("tasks");
  if (state.readOnly || !state.browsingTasks) return false;
  if (state.nextUndoScope != tasks || !state.notice) return false;
  if (!state.movedTaskNotice || *state.movedTaskNotice != *state.notice) return false;
  if (!state.movedTaskHistoryID) return false;
  return newestUndoTime(archive, tasks) == state.movedTaskHistoryID;
}

bool canUndoWorkspaceRemoval(const NoticeState& state, const Archive& archive) {
  static const QString lifecycle = QStringLiteral("workspace-lifecycle");
  if (state.readOnly || state.notice != kWorkspaceTrashedNotice) return false;
  if (state.nextUndoScope != lifecycle || !state.workspaceRemovalUndo) return false;
  return newestUndoTime(archive, lifecycle) == state.workspaceRemovalUndo;
}

bool canUndoConnectionRemoval(const NoticeState& state, const Archive& archive) {
  if (state.readOnly) return false;
  if (state.notice != kConnectionRemovedNotice && state.notice != kManualConnectionRemovedNotice) return false;
  const auto& undo = state.connectionRemovalUndo;
  if (!undo || undo->key != state.historyKey || state.nextUndoScope != state.historyKey) return false;
  return newestUndoTime(archive, state.historyKey) == undo->time;
}

bool canOpenRestoredWorkspace(const NoticeState& state, const Archive& archive) {
  if (state.notice != kWorkspaceRestoredNotice || !state.restoredWorkspaceID) return false;
  const Workspace* workspace = archive.collection.workspaces.find(*state.restoredWorkspaceID);
  return workspace && !workspace->trashed;
}

} // namespace velmora

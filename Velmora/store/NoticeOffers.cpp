/*
 * Copies what the banner depends on out of the store, then decides from that copy and the archive
 * whether the standing sentence still has a button. Each predicate ties one kind of notice to one
 * recorded change, and offersAction joins them. showPassingNotice asks the same question before it
 * replaces the sentence. A NoticeState doesn't follow the store, so it must be taken anew for each
 * decision.
 */
#include "Velmora/store/NoticeOffers.h"

#include "Velmora/store/AppStore.h"

namespace velmora {

// Gives none both for a scope without a history and for one whose undo stack is empty. Callers
// check that their remembered time is present before comparing, since two empty optionals would
// compare equal.
std::optional<Timestamp> newestUndoTime(const Archive& archive, const QString& scope) {
  const History* history = archive.history.find(scope);
  if (!history || history->undo.empty()) return std::nullopt;
  return history->undo.back().time;
}

NoticeState noticeStateOf(const AppStore& store) {
  const InterfaceState& ui = store.interface();
  NoticeState state;
  state.readOnly = store.readOnly();
  state.browsingTasks = ui.browsingTasks;
  state.notice = ui.notice;
  state.historyKey = store.transactions().historyKey();
  state.nextUndoScope = store.transactions().nextHistoryKey(false);
  state.movedTaskNotice = store.taskSession().movedTaskNotice();
  state.movedTaskHistoryID = store.taskSession().movedTaskHistoryID();
  state.connectionRemovalUndo = ui.connectionRemovalUndo;
  state.workspaceRemovalUndo = ui.workspaceRemovalUndo;
  state.restoredWorkspaceID = ui.restoredWorkspaceID;
  state.folderOffer = ui.folderOffer;
  return state;
}

bool canUndoTaskMove(const NoticeState& state, const Archive& archive) {
  if (state.readOnly || !state.browsingTasks) return false;
  if (state.nextUndoScope != undoScopes::tasks || !state.notice) return false;
  if (!state.movedTaskNotice || *state.movedTaskNotice != *state.notice) return false;
  if (!state.movedTaskHistoryID) return false;
  // If the move was recorded at time 100 and a later task change at 120, the newest time is 120
  // and the move is no longer offered, as Undo would take back the other change.
  return newestUndoTime(archive, undoScopes::tasks) == state.movedTaskHistoryID;
}

bool canUndoWorkspaceRemoval(const NoticeState& state, const Archive& archive) {
  // An absent notice compares unequal to the text, so it is turned away here without a check of
  // its own.
  if (state.readOnly || state.notice != kWorkspaceTrashedNotice) return false;
  if (state.nextUndoScope != undoScopes::lifecycle || !state.workspaceRemovalUndo) return false;
  return newestUndoTime(archive, undoScopes::lifecycle) == state.workspaceRemovalUndo;
}

bool canUndoConnectionRemoval(const NoticeState& state, const Archive& archive) {
  if (state.readOnly) return false;
  if (state.notice != kConnectionRemovedNotice && state.notice != kManualConnectionRemovedNotice) return false;
  const auto& undo = state.connectionRemovalUndo;
  // The removal must belong to the scope of the current view as well as to the next undo.
  // Switching to a view with another history key withdraws the offer even though the entry is
  // still the newest of its own scope.
  if (!undo || undo->key != state.historyKey || state.nextUndoScope != state.historyKey) return false;
  return newestUndoTime(archive, state.historyKey) == undo->time;
}

bool canOpenRestoredWorkspace(const NoticeState& state, const Archive& archive) {
  if (state.notice != kWorkspaceRestoredNotice || !state.restoredWorkspaceID) return false;
  // Looked up again at each call, because the workspace may have been trashed or have gone since
  // the notice was set.
  const Workspace* workspace = archive.collection.workspaces.find(*state.restoredWorkspaceID);
  return workspace && !workspace->trashed;
}

std::optional<QString> offeredFolder(const NoticeState& state) {
  if (!state.folderOffer || state.notice != state.folderOffer->notice) return std::nullopt;
  return state.folderOffer->folder;
}

bool offersAction(const NoticeState& state, const Archive& archive) {
  return canUndoTaskMove(state, archive) || canUndoWorkspaceRemoval(state, archive) ||
         canUndoConnectionRemoval(state, archive) || canOpenRestoredWorkspace(state, archive) ||
         offeredFolder(state).has_value();
}

void showPassingNotice(AppStore& store, const QString& notice) {
  // The new sentence is dropped here, not queued for later.
  if (offersAction(noticeStateOf(store), store.archive())) return;
  store.updateInterface([&](InterfaceState& ui) { ui.notice = notice; });
}

} // namespace velmora

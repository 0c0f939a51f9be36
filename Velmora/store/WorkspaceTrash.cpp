/*
 * Moves saved workspaces into and out of the Trash by setting or clearing one date, and deletes
 * them by removing the record together with the history steps that changed it. The request
 * functions check the state, ask, and call the matching direct function, which checks the state
 * again and so can also be called alone. Trashing and restoring commit through the lifecycle
 * scope, while deletion assigns the archive itself. Trashing and deletion first retire the
 * presentation, while the record is still in place, and reconcile the window once the library has
 * changed.
 */
#include "Velmora/store/WorkspaceTrash.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/WorkspaceAvailability.h"

#include "core/model/Availability.h"

#include <QPointer>

#include <algorithm>

namespace velmora {

namespace {

bool canTrash(const AppStore& store, const Workspace* workspace) {
  return !store.readOnly() && workspace && workspace->saved && !workspace->trashed;
}

bool inTrash(const AppStore& store, const Workspace* workspace) {
  return !store.readOnly() && workspace && workspace->trashed;
}

const Workspace* find(const AppStore& store, const QString& id) {
  return store.archive().collection.workspaces.find(id);
}

// A time trashes and no value restores; the rest of the record is kept as it was.
void setTrashed(Collection& library, const QString& id, std::optional<Timestamp> trashed) {
  const Workspace* stored = library.workspaces.find(id);
  if (!stored) return;
  Workspace changed = *stored;
  changed.trashed = trashed;
  library.workspaces.set(id, std::move(changed));
}

// Reads the end of the undo list, where the newest step sits. Trashing hands this time to the
// interface right after its own commit; an empty scope gives none.
std::optional<Timestamp> newestLifecycleTime(const Archive& archive) {
  const History* lifecycle = archive.history.find(undoScopes::lifecycle);
  if (!lifecycle || lifecycle->undo.empty()) return std::nullopt;
  return lifecycle->undo.back().time;
}

bool changesWorkspace(const HistoryEntry& entry, const QString& id) {
  return std::ranges::any_of(entry.workspaces, [&](const ObjectChange<Workspace>& change) { return change.key == id; });
}

// The histories without any step that changed the workspace, and without its
// own scope. Only scopes that lose a step are copied.
Archive::Histories withoutWorkspaceSteps(const Archive::Histories& histories, const QString& id) {
  Archive::Histories kept = histories;
  // A workspace's own undo scope is keyed by its id, so it goes as a whole.
  kept.remove(id);
  // The loop walks the original while the copy is edited, so changing the copy cannot disturb the
  // iteration.
  for (const auto& [key, history] : histories) {
    if (key == id) continue;
    const bool touched =
        std::ranges::any_of(history.undo, [&](const HistoryEntry& e) { return changesWorkspace(e, id); }) ||
        std::ranges::any_of(history.redo, [&](const HistoryEntry& e) { return changesWorkspace(e, id); });
    if (!touched) continue;
    // Undo steps A, W, B, where W changed the workspace, become A, B in the same order. A step
    // that also changed other things is dropped whole, not trimmed.
    History pruned;
    pruned.undo.reserve(history.undo.size());
    pruned.redo.reserve(history.redo.size());
    for (const HistoryEntry& entry : history.undo)
      if (!changesWorkspace(entry, id)) pruned.undo.push_back(entry);
    for (const HistoryEntry& entry : history.redo)
      if (!changesWorkspace(entry, id)) pruned.redo.push_back(entry);
    kept.set(key, std::move(pruned));
  }
  return kept;
}

// Asks, then runs `confirmed` when the workspace is still the one asked
// about; a changed workspace is reported.
void confirmUnchanged(AppStore& store, RemovalAlertPresenter& presenter, const Workspace& asked, bool permanent,
                      std::function<void(AppStore&)> confirmed) {
  // The answer may come much later, so the closure keeps a guarded pointer, which turns null if
  // the store is destroyed, and a full copy of the workspace asked about. Whole records are
  // compared, so even a new title counts as a change. A refusal, or a library that has become
  // read-only, ends without a notice.
  presenter.confirm(workspaceRemovalAlert(asked, permanent),
                    [store = QPointer<AppStore>(&store), asked, confirmed = std::move(confirmed)](bool yes) {
                      if (!yes || !store || store->readOnly()) return;
                      const Workspace* now = find(*store, asked.id);
                      if (now && *now == asked) {
                        confirmed(*store);
                        return;
                      }
                      store->updateInterface([](InterfaceState& ui) { ui.notice = kWorkspaceChangedText; });
                    });
}

} // namespace

void requestTrashWorkspace(AppStore& store, RemovalAlertPresenter& presenter, const QString& workspaceID) {
  const Workspace* stored = find(store, workspaceID);
  if (!canTrash(store, stored)) return;
  confirmUnchanged(store, presenter, *stored, false,
                   [workspaceID](AppStore& confirmed) { trashWorkspace(confirmed, workspaceID); });
}

void trashWorkspace(AppStore& store, const QString& workspaceID) {
  if (!canTrash(store, find(store, workspaceID))) return;
  // Runs before the commit, so the live camera is in the record that gets trashed and undoing the
  // step brings that camera back.
  retireWorkspacePresentation(store, workspaceID);

  // The window as it was, to come back to on undo.
  const AppSession before = store.archive().session;
  const bool wasOpen = before.workspaceID == workspaceID;
  std::optional<ContentRef> focus = before.focused;
  const std::optional<ContentRef>& selected = store.interface().selectedCard;
  // With thought T focused and card C selected on the canvas, undo returns to C. If C is no longer
  // available, T stays the focus.
  if (wasOpen && before.onCanvas && selected && isAvailable(store.archive().collection, *selected)) focus = selected;

  const Timestamp now = store.clock().now();
  const std::optional<HistoryEntry> entry =
      commitContentChange(store, {QStringLiteral("Move workspace to Trash"), std::nullopt, undoScopes::lifecycle},
                          [&](Collection& library) { setTrashed(library, workspaceID, now); });
  if (!entry) return;
  reconcileWorkspaceAvailability(store);

  // The commit has already put its step on the lifecycle stack, but the session it leads to is
  // known only after the reconciling above. The step is therefore rewritten in place with both
  // sessions.
  if (wasOpen) {
    const History* lifecycle = store.archive().history.find(undoScopes::lifecycle);
    if (lifecycle && !lifecycle->undo.empty()) {
      History rewritten = *lifecycle;
      // Built anew and not taken from `before`, because the focus may now be the selected card's.
      rewritten.undo.back().sessionBefore = AppSession{focus, workspaceID, before.onCanvas};
      rewritten.undo.back().sessionAfter = store.archive().session;
      Archive next = store.archive();
      next.history.set(undoScopes::lifecycle, std::move(rewritten));
      store.setArchive(std::move(next));
    }
  }

  const std::optional<Timestamp> undoTime = newestLifecycleTime(store.archive());
  store.updateInterface([&](InterfaceState& ui) {
    ui.workspaceRemovalUndo = undoTime;
    ui.restoredWorkspaceID.reset();
    ui.notice = kWorkspaceTrashedText;
  });
  store.saving().schedule();
}

void restoreWorkspace(AppStore& store, const QString& workspaceID) {
  if (!inTrash(store, find(store, workspaceID))) return;
  const std::optional<HistoryEntry> entry =
      commitContentChange(store, {QStringLiteral("Restore workspace"), std::nullopt, undoScopes::lifecycle},
                          [&](Collection& library) { setTrashed(library, workspaceID, std::nullopt); });
  if (!entry) return;
  store.updateInterface([&](InterfaceState& ui) {
    ui.restoredWorkspaceID = workspaceID;
    ui.notice = kWorkspaceRestoredText;
  });
}

void requestPermanentlyDeleteWorkspace(AppStore& store, RemovalAlertPresenter& presenter, const QString& workspaceID) {
  const Workspace* stored = find(store, workspaceID);
  if (!inTrash(store, stored)) return;
  confirmUnchanged(store, presenter, *stored, true,
                   [workspaceID](AppStore& confirmed) { permanentlyDeleteWorkspace(confirmed, workspaceID); });
}

void permanentlyDeleteWorkspace(AppStore& store, const QString& workspaceID) {
  if (!inTrash(store, find(store, workspaceID))) return;
  // Comes before the archive is copied below, since it may assign the archive itself.
  retireWorkspacePresentation(store, workspaceID);

  // One assignment: no state in which a step could still bring it back.
  Archive next = store.archive();
  next.collection.workspaces.remove(workspaceID);
  next.history = withoutWorkspaceSteps(next.history, workspaceID);
  // Exactly this workspace: events may name content this library has not
  // received yet, which is absent without having been deleted.
  if (next.activity) store.neighbours().activity().redact(*next.activity, RemovedContent{{}, {}, {workspaceID}});
  store.setArchive(std::move(next));
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->forgetWorkspace(workspaceID);

  // The record is gone by now, so its centre and cards are no candidates; the focus comes from the
  // session, the selected card or the newest live thought.
  reconcileWorkspaceAvailability(store);
  store.neighbours().activity().redactPresentation(store);
  // Both values may refer to steps or a workspace that no longer exist, so neither is kept.
  store.updateInterface([](InterfaceState& ui) {
    ui.workspaceRemovalUndo.reset();
    ui.restoredWorkspaceID.reset();
    ui.notice = kWorkspaceDeletedText;
  });
  // Trashing only schedules a save; a deletion is flushed, so that it does not wait for a later
  // write.
  store.saving().flush();
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->schedulePreparation(true);
}

} // namespace velmora

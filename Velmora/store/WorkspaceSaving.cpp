// Saving the open workspace.
#include "Velmora/store/WorkspaceSaving.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/SidebarRecents.h"
#include "Velmora/store/WorkspaceRenaming.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/TextTrim.h"
#include "core/history/EntryComputation.h"
#include "core/model/WorkspaceTitles.h"

namespace velmora {

void saveWorkspace(AppStore& store, const std::optional<QString>& title) {
  if (store.interface().browserDestination || store.interface().browsingTasks) return;
  keepWorkspace(store, title);
}

void keepWorkspace(AppStore& store, const std::optional<QString>& title) {
  if (store.readOnly() || !store.workspace()) return;
  // May commit a settled title, so the workspace is read only after it; a copy taken earlier could
  // bring the unsettled title back.
  finishWorkspaceRename(store);

  const std::optional<Workspace> open = store.workspace();
  if (!open) return;
  const Workspace* stored = store.archive().collection.workspaces.find(open->id);
  if (!stored) return;

  Workspace saved = *stored;
  if (title) {
    const QString trimmed = trimmedWhitespace(*title);
    // Retyping the stored title does not mark it as chosen, so the uniqueness step below can still
    // apply to it.
    if (!trimmed.isEmpty() && trimmed != saved.title) {
      saved.title = trimmed;
      saved.manualTitle = true;
    }
  }
  // Reached by a first save under a title nobody chose. If the title is already free it stays
  // unchosen; if it had to change, the new one counts as chosen.
  if (!saved.saved && !saved.manualTitle) {
    const QString unique = availableWorkspaceTitle(store.archive().collection, saved.title, saved.id);
    if (unique != saved.title) {
      saved.title = unique;
      saved.manualTitle = true;
    }
  }
  saved.saved = true;
  saved.curated = true;
  const Timestamp now = store.clock().now();
  // The date moves only on the first save. Saving again without a new title can therefore equal
  // the stored record and end at the next check, with no ledger entry.
  if (!open->saved) saved.opened = now;
  if (saved == *stored) return;

  Archive next = store.archive();
  next.collection.workspaces.set(saved.id, saved);
  // Computed before the assignment below, while the store still holds the old collection to
  // compare with.
  const HistoryEntry entry = historyEntryBetween(store.archive().collection, next.collection,
                                                 QStringLiteral("Save workspace"), std::nullopt, now);
  // Recorded in the ledger only: the step is never put on an undo stack.
  if (next.activity)
    store.neighbours().activity().record(*next.activity, entry, next.collection, newIdentifier(),
                                         store.activityDeviceID(), std::nullopt, now);
  store.setArchive(std::move(next));

  rememberSidebarWorkspace(store, saved.id);
  store.saving().schedule();
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->schedulePreparation(false);
}

} // namespace velmora

/*
 * Writes activity events and history settings into the archive's ledger. An operation checks its
 * guards, gathers what it needs from the store, edits a copy of the archive and hands it back
 * through setArchive, which works out what changed for the listeners.
 */
#include "Velmora/store/ActivityRecording.h"

#include "Velmora/store/AppStore.h"

#include "core/foundation/Identifiers.h"
#include "core/model/Availability.h"

#include <functional>

namespace velmora {

namespace {

// Changes the ledger (when there is one), assigns the archive back and
// schedules a save.
void changeLedger(AppStore& store, const std::function<void(ActivityLedger&)>& change) {
  // The store's own archive stays untouched until setArchive, which needs the old value to compare
  // with the new one.
  Archive next = store.archive();
  if (next.activity) change(*next.activity);
  store.setArchive(std::move(next));
  store.saving().schedule();
}

} // namespace

void recordActivity(AppStore& store, const ActivityTarget& target, ActivityKind kind) {
  if (store.readOnly() || !store.archive().activity) return;
  const Collection& library = store.archive().collection;
  if (!target.exists(library)) return;
  // Fetched before the copy is made; the first call may create the id and write it to the
  // preferences.
  const QString deviceID = store.activityDeviceID();
  const std::optional<Workspace> current = store.workspace();
  const Timestamp now = store.clock().now();
  changeLedger(store, [&](ActivityLedger& ledger) {
    store.neighbours().activity().recordEvent(ledger, library, target, kind, newIdentifier(), deviceID, current, now);
  });
}

void recordActivityOpen(AppStore& store, const ContentRef& ref) {
  const Collection& library = store.archive().collection;
  // The owning thought is tried first, so a to-do block inside a thought counts as a visit to the
  // thought and not as a task.
  if (const Thought* owner = source(library, ref)) {
    recordActivity(store, ActivityTarget::thought(owner->id), ActivityKind::opened);
    return;
  }
  if (!ref.isBlock()) return;
  const Block* block = library.blocks.find(ref.rawID);
  if (block && block->kind == BlockKind::todo)
    recordActivity(store, ActivityTarget::task(ref.rawID), ActivityKind::opened);
}

void setActivityRecording(AppStore& store, bool enabled) {
  if (store.readOnly()) return;
  const Timestamp now = store.clock().now();
  changeLedger(store,
               [&](ActivityLedger& ledger) { store.neighbours().activity().setRecording(ledger, enabled, now); });
}

void setActivityOpened(AppStore& store, bool include) {
  if (store.readOnly()) return;
  changeLedger(store, [&](ActivityLedger& ledger) { store.neighbours().activity().setIncludeOpened(ledger, include); });
}

void clearActivity(AppStore& store) {
  if (store.readOnly()) return;
  const Timestamp now = store.clock().now();
  // Done without changeLedger because the reset belongs between assigning and scheduling: the
  // history browser is reset when the store already holds the cleared ledger.
  Archive next = store.archive();
  if (next.activity) store.neighbours().activity().clear(*next.activity, now);
  store.setArchive(std::move(next));
  store.neighbours().activity().resetPresentation(store);
  store.saving().schedule();
}

} // namespace velmora

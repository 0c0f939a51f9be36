/*
 * Passes each store change on to the ledger's own functions and keeps one event index beside them.
 * The index goes through three states: none, a shared Build that the worker fills, and a finished
 * one moved into index_. Methods that append events start the build afterwards; reverse and redact
 * start it first and then pass index(), which may still be null. The Build is the one place where
 * the two threads meet, and its mutex guards the finished index there.
 */
#include "Velmora/activity/LedgerActivity.h"

#include "Velmora/store/AppStore.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivityRecorder.h"
#include "core/storage/TaskQueue.h"

namespace velmora {

LedgerActivity::LedgerActivity(const ZoneSource& zone) : zone_(zone) {}

// The worker finishes a build it started before it goes.
LedgerActivity::~LedgerActivity() = default;

void LedgerActivity::prepareIndex(const ActivityLedger& ledger) {
  // One build at most: a finished index or a pending Build makes this return at once, so callers
  // may ask after each change.
  if (index_ || build_) return;
  if (!worker_) worker_ = std::make_unique<TaskQueue>(1);
  build_ = std::make_shared<Build>();
  // The events are a value: the worker indexes its own copy.
  worker_->post([build = build_, events = ledger.events] {
    ActivityIndex built;
    built.follow(events);
    // Indexing happens in a local before the lock is taken, so index() on the GUI thread can wait
    // for a move at most, not for the whole build.
    std::lock_guard lock(build->mutex);
    build->index = std::move(built);
  });
}

ActivityIndex* LedgerActivity::index() {
  if (!index_ && build_) {
    std::lock_guard lock(build_->mutex);
    if (build_->index) index_ = std::move(build_->index);
  }
  // The lock has been released by here, as it must be: the mutex lives inside the Build that this
  // reset may destroy.
  if (index_) build_.reset();
  return index_ ? &*index_ : nullptr;
}

bool LedgerActivity::indexReady() {
  return index() != nullptr;
}

ActivityLedger LedgerActivity::newLedger(Timestamp now, bool enabled) {
  return newActivityLedger(now, enabled);
}

void LedgerActivity::record(ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library,
                            const QString& operation, const QString& deviceID,
                            const std::optional<QString>& workspaceID, Timestamp at) {
  recordActivityOfStep(ledger, entry, library, operation, deviceID, workspaceID, at, zone_.calendar());
  prepareIndex(ledger);
}

void LedgerActivity::reverse(ActivityLedger& ledger, const QString& operation, bool redo, const QString& deviceID,
                             Timestamp at) {
  // If no build was started before, the index is usually still null when the next statement asks
  // for it, and this reversal goes without it.
  prepareIndex(ledger);
  reverseActivity(ledger, operation, redo, deviceID, at, zone_.calendar(), index());
}

void LedgerActivity::recordEvent(ActivityLedger& ledger, const Collection& library, const ActivityTarget& target,
                                 ActivityKind kind, const QString& operation, const QString& deviceID,
                                 const std::optional<Workspace>& current, Timestamp at) {
  ActivityEvent event = ActivityEvent::make(operation, ledger.policy.generation, deviceID, target, kind,
                                            target.title(library), at, zone_.calendar());
  // An exploring workspace is no place to remember.
  if (current && current->saved) {
    event.workspaceID = current->id;
    event.workspaceTitle = cutActivityTitle(current->title);
  }
  // The event is moved away here, so the workspace fields have to be filled in before this call.
  appendActivity(ledger, std::move(event));
  prepareIndex(ledger);
}

void LedgerActivity::recordEventWithMembers(ActivityLedger& ledger, const ActivityTarget& target, ActivityKind kind,
                                            const QString& title, const std::vector<QString>& members,
                                            const QString& operation, const QString& deviceID, Timestamp at) {
  // The title comes from the caller, since this method is given no library to look one up in.
  ActivityEvent event =
      ActivityEvent::make(operation, ledger.policy.generation, deviceID, target, kind, title, at, zone_.calendar());
  event.members = members;
  appendActivity(ledger, std::move(event));
  prepareIndex(ledger);
}

void LedgerActivity::setRecording(ActivityLedger& ledger, bool on, Timestamp at) {
  setActivityRecording(ledger, on, at);
}

void LedgerActivity::setIncludeOpened(ActivityLedger& ledger, bool include) {
  setActivityIncludeOpened(ledger, include);
}

void LedgerActivity::clear(ActivityLedger& ledger, Timestamp at) {
  clearActivityLedger(ledger, at);
}

void LedgerActivity::redact(ActivityLedger& ledger, const RemovedContent& removed) {
  prepareIndex(ledger);
  redactRemovedContent(ledger, removed, index());
}

void LedgerActivity::redactPresentation(AppStore& store) {
  store.historySession().redactPresentation(store);
}

void LedgerActivity::resetPresentation(AppStore& store) {
  store.historySession().resetPresentation(store);
}

} // namespace velmora

#include "Velmora/activity/LedgerActivity.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivityRecorder.h"

namespace velmora {

ActivityLedger LedgerActivity::newLedger(Timestamp now, bool enabled) { return newActivityLedger(now, enabled); }

void LedgerActivity::record(ActivityLedger& ledger, const HistoryEntry& entry, const Collection& library,
                            const QString& operation, const QString& deviceID,
                            const std::optional<QString>& workspaceID, Timestamp at) {
  recordActivityOfStep(ledger, entry, library, operation, deviceID, workspaceID, at, zone_.calendar());
}

void LedgerActivity::reverse(ActivityLedger& ledger, const QString& operation, bool redo, const QString& deviceID,
                             Timestamp at) {
  reverseActivity(ledger, operation, redo, deviceID, at, zone_.calendar(), &index_);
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
  appendActivity(ledger, std::move(event));
}

void LedgerActivity::setRecording(ActivityLedger& ledger, bool on, Timestamp at) {
  setActivityRecording(ledger, on, at);
}

void LedgerActivity::setIncludeOpened(ActivityLedger& ledger, bool include) {
  setActivityIncludeOpened(ledger, include);
}

void LedgerActivity::clear(ActivityLedger& ledger, Timestamp at) { clearActivityLedger(ledger, at); }

void LedgerActivity::redact(ActivityLedger& ledger, const RemovedContent& removed) {
  redactRemovedContent(ledger, removed, &index_);
}

} // namespace velmora

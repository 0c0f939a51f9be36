#pragma once
// The activity ledger's way through its own replica (kept apart from the
// library's): capture writes the ledger into the replica as new versions,
// project rebuilds a ledger from what the replica holds once versions from
// other devices arrived. Keys: "activity:" and an event's id for each event
// (no value: the event was deleted), and the reset record (see
// ActivitySyncReset.h). Values are the records' value texts.
//
// capture(ledger, replica, previous): writes the reset record when its text
// differs from the baseline's, then every event that is new or changed and
// a deletion for every event that left the ledger. With `previous` (the
// ledger of the last capture into this replica) only the difference of the
// two event maps is looked at, so its cost follows the change; without it
// every event is compared with the baseline's text and the baseline's
// events missing from the ledger are deleted. A text equal to the
// baseline's is never written again.
//
// project(replica, local): the ledger the replica describes, over `local`.
// The winning reset record settles the policy (its policy when it carries
// one, with its generation and cleared date; recording started at the clear,
// or at the earlier of the two starts). Events come from the replica alone:
// a register holding a deletion yields no event (a resolving deletion is
// written when a value stood beside it); otherwise its last version with a
// value is read, and an event the settled policy does not accept is deleted
// from the replica (how a clear on one device empties the others). The
// ledger's sequence rises to the highest sequence read. The baseline then
// holds the texts adopted, so the next capture writes only what changes.
//
// Both leave the replica's preferredVersions empty; both fail with the first
// coding or write error, after which the caller drops the replica value.

#include "core/activity/ActivityLedger.h"
#include "core/activity/ActivitySyncReset.h"
#include "core/activity/ActivitySyncValidation.h"
#include "core/sync/SyncError.h"
#include "core/sync/SyncReplica.h"

#include <expected>

namespace velmora::ActivitySync {

std::expected<void, SyncError> capture(const ActivityLedger& ledger, SyncReplica& replica,
                                       const ActivityLedger* previous);

std::expected<ActivityLedger, SyncError> project(SyncReplica& replica, const ActivityLedger& local);

} // namespace velmora::ActivitySync

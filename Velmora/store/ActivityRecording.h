#pragma once
// Visits recorded in the activity ledger on the store's behalf: one event of
// a kind about a target, under a new operation id, with this machine's device
// id, the target's current title and the store's time. Nothing is recorded
// while the library is read-only, when the archive has no ledger or when the
// target is not in the library. The ledger's own upkeep (how an event is
// stored) belongs to the activity seam. GUI thread only.

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityTarget.h"

namespace velmora {

class AppStore;

void recordActivity(AppStore& store, const ActivityTarget& target, ActivityKind kind);

} // namespace velmora

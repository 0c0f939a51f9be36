#pragma once
// The store's side of the activity ledger: visits and single activities
// recorded on the store's behalf, and the three history settings. Each
// operation changes a copy of the archive's ledger through the activity seam
// and assigns the archive back in one step. GUI thread only.
//
// recordActivity: nothing while the library is read-only, when the archive
// has no ledger or when the target is not in the library (trashed content
// still is); then nothing is saved either. Otherwise one event under a new
// operation id, with this machine's device id, the target's current title,
// the store's time and the current workspace when it is saved; whether the
// ledger keeps it is the ledger's business (recording off, opened items
// excluded), and the archive is assigned back and a save scheduled either way.
//
// recordActivityOpen: a visit to a thought, to any block in it (counted for
// the thought), or to a standalone to-do block; other references record
// nothing.
//
// The settings: nothing while the library is read-only; without a ledger
// only the save is scheduled (and clearing still resets the history browser).

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityTarget.h"
#include "core/model/ContentRef.h"

namespace velmora {

class AppStore;

void recordActivity(AppStore& store, const ActivityTarget& target, ActivityKind kind);
void recordActivityOpen(AppStore& store, const ContentRef& ref);

void setActivityRecording(AppStore& store, bool enabled);
void setActivityOpened(AppStore& store, bool include);
// Empties the ledger under a new generation and resets the history browser.
void clearActivity(AppStore& store);

} // namespace velmora

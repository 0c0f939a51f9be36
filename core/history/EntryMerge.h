#pragma once
// Folds a later history entry into an earlier one so that the earlier entry
// describes both steps: for every key touched by either, the record before
// the earlier step and the record after the later one. Changes that the later
// step takes back (added then removed, changed and changed back) disappear;
// when all do, the earlier entry is left empty and stays so.
//
// The earlier entry keeps its activity id, label, coalescing key, sessions
// and writing selections; it takes the later entry's time and loses its
// traversal date. `blockLocations` is present afterwards (absent counts as
// empty). Each list comes out sorted by key, whatever the input order. When a
// list repeats a key (only a damaged stored entry can), its first `before`
// and its last `after` stand for the key. Cell changes merge per cell; a
// block whose cells one entry changed and whose record the other changed
// whole comes out as one whole-record change.

#include "core/history/HistoryEntry.h"

namespace velmora {

void mergeLaterEntry(HistoryEntry& earlier, const HistoryEntry& later);

} // namespace velmora

#pragma once
// Makes the history entry of one step from the library before and after it:
// for every map, one change per key that was added, removed or given an
// unequal record, sorted by key; `blockLocations` always present (an absent
// index counts as empty). The entry gets a new activity id and `time` = now;
// traversal, sessions and selections stay absent. Neither library changes.
//
// Cost follows the difference, not the library: maps are compared with
// PersistentMap::diff, which skips the subtrees the two values share. Two
// libraries decoded separately share nothing and cost a full walk.

#include "core/foundation/Timestamp.h"
#include "core/history/HistoryEntry.h"
#include "core/model/Collection.h"

#include <QString>

#include <optional>

namespace velmora {

HistoryEntry historyEntryBetween(const Collection& before, const Collection& after, QString label,
                                 std::optional<QString> coalescingKey, Timestamp now);

} // namespace velmora

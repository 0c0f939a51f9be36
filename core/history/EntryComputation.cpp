/*
 * Builds an entry by diffing the two libraries map by map and sorting each list of differences,
 * and stamps it with a fresh id and the label, coalescing key and time it is given. No cell
 * changes are made here: a retyped table cell comes out as a change of its whole block.
 */
#include "core/history/EntryComputation.h"

#include "core/foundation/Identifiers.h"
#include "core/history/ChangeOrder.h"

#include <cstdlib>

namespace velmora {

namespace {

template <class V>
std::vector<ObjectChange<V>> changesBetween(const PersistentMap<QString, V>& before,
                                            const PersistentMap<QString, V>& after) {
  std::vector<ObjectChange<V>> changes;
  // At least this many: a large addition (an import) grows the list once.
  changes.reserve(static_cast<std::size_t>(std::abs(after.size() - before.size())));
  // The missing side tells the kind of change: no `before` means added, no `after` means removed,
  // both present means altered.
  PersistentMap<QString, V>::diff(
      before, after,
      [&](const QString& key, const V& now) {
        changes.push_back({key, std::nullopt, now});
      },
      [&](const QString& key, const V& was) {
        changes.push_back({key, was, std::nullopt});
      },
      [&](const QString& key, const V& was, const V& now) {
        changes.push_back({key, was, now});
      });
  sortChangesByKey(changes);
  return changes;
}

} // namespace

HistoryEntry historyEntryBetween(const Collection& before, const Collection& after, QString label,
                                 std::optional<QString> coalescingKey, Timestamp now) {
  HistoryEntry entry;
  entry.activityOperationID = newIdentifier();
  entry.label = std::move(label);
  entry.coalescingKey = std::move(coalescingKey);
  entry.time = now;
  entry.thoughts = changesBetween(before.thoughts, after.thoughts);
  entry.blocks = changesBetween(before.blocks, after.blocks);
  entry.connections = changesBetween(before.connections, after.connections);
  entry.workspaces = changesBetween(before.workspaces, after.workspaces);
  entry.trashBlocks = changesBetween(before.trashBlocks, after.trashBlocks);
  const Collection::Locations none;
  // An index present only in `after` is recorded as an addition for each of its entries, so
  // undoing the step takes them out again.
  entry.blockLocations = changesBetween(before.blockLocations ? *before.blockLocations : none,
                                        after.blockLocations ? *after.blockLocations : none);
  return entry;
}

} // namespace velmora

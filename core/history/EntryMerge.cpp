#include "core/history/EntryMerge.h"

#include "core/history/ChangeOrder.h"

#include <QHash>

namespace velmora {

namespace {

template <class V>
void absorb(std::vector<ObjectChange<V>>& merged, QHash<QString, std::size_t>& index, const ObjectChange<V>& change) {
  const auto found = index.constFind(change.key);
  if (found == index.constEnd()) {
    index.insert(change.key, merged.size());
    merged.push_back(change);
  } else {
    merged[*found].after = change.after;
  }
}

template <class V>
std::vector<ObjectChange<V>> combined(const std::vector<ObjectChange<V>>& earlier,
                                      const std::vector<ObjectChange<V>>& later) {
  std::vector<ObjectChange<V>> merged;
  merged.reserve(earlier.size() + later.size());
  QHash<QString, std::size_t> index;
  index.reserve(qsizetype(earlier.size() + later.size()));
  for (const ObjectChange<V>& change : earlier) absorb(merged, index, change);
  for (const ObjectChange<V>& change : later) absorb(merged, index, change);
  std::erase_if(merged, [](const ObjectChange<V>& change) { return change.before == change.after; });
  sortChangesByKey(merged);
  return merged;
}

} // namespace

void mergeLaterEntry(HistoryEntry& earlier, const HistoryEntry& later) {
  earlier.time = later.time;
  earlier.traversedAt.reset();
  earlier.thoughts = combined(earlier.thoughts, later.thoughts);
  earlier.blocks = combined(earlier.blocks, later.blocks);
  earlier.connections = combined(earlier.connections, later.connections);
  earlier.workspaces = combined(earlier.workspaces, later.workspaces);
  earlier.trashBlocks = combined(earlier.trashBlocks, later.trashBlocks);
  const std::vector<ObjectChange<BlockLocation>> none;
  earlier.blockLocations = combined(earlier.blockLocations ? *earlier.blockLocations : none,
                                    later.blockLocations ? *later.blockLocations : none);
}

} // namespace velmora

/*
 * Finds an id by searching outward from a remembered index, and fills or checks the map from block
 * id to thought. Both list functions compare the thought id alone, so a stored index may be stale.
 */
#include "core/model/LocationIndex.h"

#include "core/foundation/PersistentHash.h"

#include <algorithm>

namespace velmora {

std::optional<std::size_t> positionNear(const std::vector<QString>& ids, const QString& id, std::int64_t hint) {
  const std::int64_t size = std::int64_t(ids.size());
  // A stale hint may lie past either end. For an empty list the inner max keeps the upper bound at
  // 0, and the loop then reads nothing.
  const std::int64_t start = std::clamp<std::int64_t>(hint, 0, std::max<std::int64_t>(size - 1, 0));
  const PersistentKeyEqual<QString> same;
  for (std::int64_t step = 0; start - step >= 0 || start + step < size; ++step) {
    // With 7 ids and hint 5 the order is 5, 6, 4, 3, 2, 1, 0.
    if (start + step < size && same(ids[std::size_t(start + step)], id)) return std::size_t(start + step);
    if (step > 0 && start - step >= 0 && same(ids[std::size_t(start - step)], id)) return std::size_t(start - step);
  }
  return std::nullopt;
}

void recordListLocations(Collection& library, const Thought& thought) {
  if (!library.blockLocations) library.blockLocations.emplace();
  Collection::Locations& index = *library.blockLocations;
  for (std::size_t i = 0; i < thought.blocks.size(); ++i) {
    const QString& id = thought.blocks[i];
    const BlockLocation* stored = index.find(id, Collection::Locations::hashOf(id));
    if (stored && stored->thoughtID == thought.id) continue;
    // Also replaces an entry that names another thought.
    index.set(id, BlockLocation{thought.id, std::int64_t(i)});
  }
}

bool listLocationsRecorded(const Collection& library, const Thought& thought) {
  // Passes even without an index, so it must precede the next test.
  if (thought.blocks.empty()) return true;
  if (!library.blockLocations) return false;
  return std::ranges::all_of(thought.blocks, [&](const QString& id) {
    const BlockLocation* stored = library.blockLocations->find(id);
    return stored && stored->thoughtID == thought.id;
  });
}

} // namespace velmora

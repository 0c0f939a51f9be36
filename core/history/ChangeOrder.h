#pragma once
// The one order of every change list: keys ascending by compareText (code
// points of the NFC forms), stable for keys that compare equal.

#include "core/foundation/TextOrder.h"
#include "core/history/ObjectChange.h"

#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velmora {

template <class V>
void sortChangesByKey(std::vector<ObjectChange<V>>& changes) {
  // Sorted as positions, then moved into place once: a change can be a large
  // record, and a big step (an import) holds tens of thousands.
  std::vector<std::size_t> order(changes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Keys are ids, nearly always plain ASCII: tested once, not per comparison.
  const bool plain = std::all_of(changes.begin(), changes.end(),
                                 [](const ObjectChange<V>& change) { return sortsByCodeUnits(change.key); });
  if (plain)
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return QStringView(changes[a].key).compare(QStringView(changes[b].key)) < 0;
    });
  else
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return textLess(changes[a].key, changes[b].key); });
  if (std::is_sorted(order.begin(), order.end())) return;
  std::vector<ObjectChange<V>> sorted;
  sorted.reserve(changes.size());
  for (const std::size_t i : order) sorted.push_back(std::move(changes[i]));
  changes = std::move(sorted);
}

} // namespace velmora

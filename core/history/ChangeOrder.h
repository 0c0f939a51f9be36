#pragma once
// The one order of every change list: keys ascending by compareText (code
// points of the NFC forms), stable for keys that compare equal.

#include "core/foundation/TextOrder.h"
#include "core/history/ObjectChange.h"

#include <algorithm>
#include <vector>

namespace velmora {

template <class V>
void sortChangesByKey(std::vector<ObjectChange<V>>& changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const ObjectChange<V>& a, const ObjectChange<V>& b) { return textLess(a.key, b.key); });
}

} // namespace velmora

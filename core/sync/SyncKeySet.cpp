/*
 * Writing copies the keys out through sorted() and reading inserts them one by one, so neither
 * direction depends on the order in which the map iterates.
 */
#include "core/sync/SyncKeySet.h"

#include "core/foundation/JsonCoding.h"
#include "core/sync/SyncKeys.h"

#include <algorithm>

namespace velmora {

std::vector<QString> SyncKeySet::sorted() const {
  std::vector<QString> keys;
  keys.reserve(static_cast<std::size_t>(size()));
  forEach([&](const QString& key) { keys.push_back(key); });
  // Distinct keys never tie under idLess, so the unstable std::sort has just one possible result.
  std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return SyncProjection::idLess(a, b); });
  return keys;
}

SyncKeySet JsonCoding<SyncKeySet>::read(const JsonValue& v) {
  SyncKeySet keys;
  v.forEachElement([&](const JsonValue& element) { keys.insert(element.toString()); });
  return keys;
}

void JsonCoding<SyncKeySet>::write(JsonWriter& w, const SyncKeySet& keys) {
  w.write(keys.sorted());
}

} // namespace velmora

#pragma once
// The change of one keyed record of a library map between two library values:
// the record's key with its value on the older side (`before`) and on the
// newer side (`after`). Added: before absent. Removed: after absent. Replaced:
// both present and unequal. Computed entries never hold a change with both
// sides absent or equal; decoding accepts both. Its JSON coding is in
// ObjectChangeJson.h.

#include <QString>

#include <optional>

namespace velmora {

template <class V>
struct ObjectChange {
  QString key;
  std::optional<V> before;
  std::optional<V> after;

  friend bool operator==(const ObjectChange&, const ObjectChange&) = default;
};

} // namespace velmora

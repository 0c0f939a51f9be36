#pragma once
// The change of one keyed record of a library map between two library values:
// the record's key with its value on the older side (`before`) and on the
// newer side (`after`). Added: before absent. Removed: after absent. Replaced:
// both present and unequal. Computed entries never hold a change with both
// sides absent or equal; decoding accepts both.
//
// JSON: {"key": string, "before": record, "after": record}; "key" required,
// the sides written only when present and read as absent when missing or null.

#include "core/foundation/JsonCoding.h"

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

template <class V>
struct JsonCoding<ObjectChange<V>> {
  static ObjectChange<V> read(const JsonValue& v) {
    return {v.required<QString>("key"), v.optional<V>("before"), v.optional<V>("after")};
  }
  static void write(JsonWriter& w, const ObjectChange<V>& change) {
    w.beginObject();
    w.field("key", change.key);
    w.optionalField("before", change.before);
    w.optionalField("after", change.after);
    w.endObject();
  }
};

} // namespace velmora

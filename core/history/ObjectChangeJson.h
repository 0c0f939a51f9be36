#pragma once
// JSON of an ObjectChange: {"key": string, "before": record, "after": record};
// "key" required, the sides written only when present and read as absent
// when missing or null.

#include "core/foundation/JsonCoding.h"
#include "core/history/ObjectChange.h"

namespace velmora {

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

/*
 * Converts sync rows to and from JSON objects; the state passes through as a plain string, never
 * parsed here.
 */
#include "core/sync/SyncRow.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

SyncRow JsonCoding<SyncRow>::read(const JsonValue& v) {
  return {v.required<QString>("key"), v.required<QString>("state")};
}

void JsonCoding<SyncRow>::write(JsonWriter& w, const SyncRow& row) {
  w.beginObject();
  w.field("key", row.key);
  w.field("state", row.state);
  w.endObject();
}

} // namespace velmora

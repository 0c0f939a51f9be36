/*
 * Maps versions and registers to JSON objects and back, field by field, without judging what the
 * values mean.
 */
#include "core/sync/SyncVersion.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

SyncVersion JsonCoding<SyncVersion>::read(const JsonValue& v) {
  // The values fill the struct by position, so they must stay in its member order: id, clock,
  // value.
  return {v.required<QString>("id"), v.required<SyncClock>("clock"), v.optional<QString>("value")};
}

void JsonCoding<SyncVersion>::write(JsonWriter& w, const SyncVersion& version) {
  w.beginObject();
  w.field("id", version.id);
  w.field("clock", version.clock);
  w.optionalField("value", version.value);
  w.endObject();
}

SyncRegister JsonCoding<SyncRegister>::read(const JsonValue& v) {
  return {v.required<std::vector<SyncVersion>>("versions")};
}

void JsonCoding<SyncRegister>::write(JsonWriter& w, const SyncRegister& syncRegister) {
  w.beginObject();
  w.field("versions", syncRegister.versions);
  w.endObject();
}

} // namespace velmora

/*
 * Converts a ledger to and from JSON; reading fills the struct by position, so the values in the
 * braces must keep the order of its members.
 */
#include "core/activity/ActivityLedger.h"

#include "core/foundation/PersistentMapJson.h"

namespace velmora {

ActivityLedger JsonCoding<ActivityLedger>::read(const JsonValue& v) {
  return {v.required<ActivityPolicy>("policy"), v.optional<std::int64_t>("sequence"),
          v.required<ActivityLedger::Events>("events")};
}

void JsonCoding<ActivityLedger>::write(JsonWriter& w, const ActivityLedger& ledger) {
  w.beginObject();
  w.field("policy", ledger.policy);
  w.optionalField("sequence", ledger.sequence);
  w.field("events", ledger.events);
  w.endObject();
}

} // namespace velmora

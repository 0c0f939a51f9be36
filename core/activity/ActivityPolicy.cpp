/*
 * Converts recording policies and their pauses to and from JSON, one field at a time. The policy's
 * reader and writer use the same keys, so a field added to the struct must be added to both or it
 * is lost on the next save and load.
 */
#include "core/activity/ActivityPolicy.h"

#include "core/foundation/JsonCoding.h"

namespace velmora {

// Filled by position: start, then end.
ActivityPause JsonCoding<ActivityPause>::read(const JsonValue& v) {
  return {v.required<Timestamp>("start"), v.optional<Timestamp>("end")};
}

void JsonCoding<ActivityPause>::write(JsonWriter& w, const ActivityPause& pause) {
  w.beginObject();
  w.field("start", pause.start);
  // A pause that is still running has no end, and the missing key keeps it so.
  w.optionalField("end", pause.end);
  w.endObject();
}

ActivityPolicy JsonCoding<ActivityPolicy>::read(const JsonValue& v) {
  ActivityPolicy policy;
  policy.generation = v.required<QString>("generation");
  // Left absent instead of being set to "initial"; the ledger's upkeep supplies that name when it
  // needs one. Absent and empty values also compare as different policies.
  policy.captureEpoch = v.optional<QString>("captureEpoch");
  policy.retiredEpochs = v.optional<ActivityPolicy::RetiredEpochs>("retiredEpochs");
  policy.openOnlyEpochs = v.optional<std::set<QString>>("openOnlyEpochs");
  policy.revision = v.required<std::int64_t>("revision");
  policy.enabled = v.required<bool>("enabled");
  policy.includeOpened = v.required<bool>("includeOpened");
  policy.started = v.required<Timestamp>("started");
  policy.cleared = v.optional<Timestamp>("cleared");
  policy.pauses = v.required<std::vector<ActivityPause>>("pauses");
  return policy;
}

void JsonCoding<ActivityPolicy>::write(JsonWriter& w, const ActivityPolicy& policy) {
  w.beginObject();
  w.field("generation", policy.generation);
  w.optionalField("captureEpoch", policy.captureEpoch);
  w.optionalField("retiredEpochs", policy.retiredEpochs);
  w.optionalField("openOnlyEpochs", policy.openOnlyEpochs);
  w.field("revision", policy.revision);
  w.field("enabled", policy.enabled);
  w.field("includeOpened", policy.includeOpened);
  w.field("started", policy.started);
  w.optionalField("cleared", policy.cleared);
  w.field("pauses", policy.pauses);
  w.endObject();
}

} // namespace velmora

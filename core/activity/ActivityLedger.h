#pragma once
// The activity journal of one library as a value: the recording policy, the
// sequence number this device gave its last stored event (absent before the
// first; never reset), and every stored event keyed by its final id. The
// operations that append, reverse, expire, clear and redact belong to the
// ledger's upkeep; this is the record.
//
// The events are a PersistentMap: the ledger travels inside the archive,
// which is copied on every save, and holds a year of events.
//
// JSON: {"policy": policy, "sequence": integer, "events": {id: event}};
// "policy" and "events" required, "sequence" written only when present.

#include "core/activity/ActivityEvent.h"
#include "core/activity/ActivityPolicy.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct ActivityLedger {
  using Events = PersistentMap<QString, ActivityEvent>;

  ActivityPolicy policy;
  std::optional<std::int64_t> sequence;
  Events events;

  friend bool operator==(const ActivityLedger&, const ActivityLedger&) = default;
};

template <>
struct JsonCoding<ActivityLedger> {
  static ActivityLedger read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivityLedger& ledger);
};

} // namespace velmora

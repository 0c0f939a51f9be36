#pragma once
// The recording policy of an activity ledger: the generation that names its
// current contents ("initial", then a new UUID on every clear), the capture
// epoch this device stores under, the retired epochs with each device's last
// sequence number in them, the epochs retired for opened events only, a
// revision raised on every policy change, whether recording is on and opened
// items are included, when the generation started and was last cleared, and
// the spans in which recording was off (oldest first; the last one has no end
// while recording is still off). Changing a policy is the ledger's business.
//
// JSON: keys are the field names. Policy: "generation", "revision",
// "enabled", "includeOpened", "started", "pauses" required; "captureEpoch",
// "retiredEpochs" (epoch -> device id -> integer), "openOnlyEpochs" (array,
// read as a set) and "cleared" written only when present. Pause: "start"
// required, "end" optional.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace velmora {

struct ActivityPause {
  Timestamp start;
  std::optional<Timestamp> end;

  friend bool operator==(const ActivityPause&, const ActivityPause&) = default;
};

struct ActivityPolicy {
  using RetiredEpochs = std::map<QString, std::map<QString, std::int64_t>>;

  QString generation = QStringLiteral("initial");
  std::optional<QString> captureEpoch;
  std::optional<RetiredEpochs> retiredEpochs;
  std::optional<std::set<QString>> openOnlyEpochs;
  std::int64_t revision = 0;
  bool enabled = true;
  bool includeOpened = true;
  Timestamp started;
  std::optional<Timestamp> cleared;
  std::vector<ActivityPause> pauses;

  // A fresh policy: generation "initial", revision 0, opened items included,
  // nothing retired, never cleared, no pauses.
  static ActivityPolicy fresh(Timestamp now, bool enabled) {
    ActivityPolicy policy;
    policy.enabled = enabled;
    policy.started = now;
    return policy;
  }

  friend bool operator==(const ActivityPolicy&, const ActivityPolicy&) = default;
};

template <>
struct JsonCoding<ActivityPause> {
  static ActivityPause read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivityPause& pause);
};

template <>
struct JsonCoding<ActivityPolicy> {
  static ActivityPolicy read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivityPolicy& policy);
};

} // namespace velmora

#pragma once
// The activity replica's reset record: the ledger's generation, when the
// history was last cleared and the whole recording policy, under the one key
// "activity-reset:history". Clearing the history or changing the policy on
// one device travels to the others as a new version of this record.
//
// When several versions stand side by side, the winner is the last record
// after ordering them by this rule, criteria in turn until one applies:
//   1. a cleared date against none: the one without comes first;
//   2. different generations: the smaller (text order) first;
//   3. different revisions (a missing policy differs from a present one):
//      the smaller first, a missing policy counting as 0;
//   4. different `enabled`: a present policy recording comes first;
//   5. different `includeOpened`: a present policy including opened comes
//      first;
//   6. always: the smaller capture epoch first ("initial" for none).
// So a clear wins, then the newest generation, the highest revision,
// recording off, opened left out, the greatest epoch. A criterion that
// applies but ranks neither first (revision 0 against a missing policy)
// ends the comparison: the rule is no strict weak order, so the records are
// ordered by a stable insertion sort, and records it does not separate keep
// their order in the register.
//
// JSON: {"cleared": date, "generation": string, "policy": policy};
// "generation" required, the others optional.

#include "core/activity/ActivityPolicy.h"
#include "core/foundation/JsonCoding.h"
#include "core/foundation/Timestamp.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora::ActivitySync {

inline const QString resetKey = QStringLiteral("activity-reset:history");
// Every event's key is this and the event's id.
inline const QString eventKeyPrefix = QStringLiteral("activity:");

struct Reset {
  QString generation;
  std::optional<Timestamp> cleared;
  std::optional<ActivityPolicy> policy;

  // The record of a policy: its generation and cleared date, and itself.
  static Reset of(const ActivityPolicy& policy) { return {policy.generation, policy.cleared, policy}; }

  friend bool operator==(const Reset&, const Reset&) = default;
};

// Whether `left` comes before `right` by the rule above.
bool resetComesBefore(const Reset& left, const Reset& right);

// The winner of records in register order (the last after the ordering);
// `records` must not be empty.
const Reset& winningReset(const std::vector<Reset>& records);

} // namespace velmora::ActivitySync

namespace velmora {

template <>
struct JsonCoding<ActivitySync::Reset> {
  static ActivitySync::Reset read(const JsonValue& v);
  static void write(JsonWriter& w, const ActivitySync::Reset& reset);
};

} // namespace velmora

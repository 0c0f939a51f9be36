/*
 * Ranks reset records that stand side by side and gives them their JSON form. resetComesBefore
 * compares two records criterion by criterion, and winningReset uses it to order them all and
 * takes the last.
 */
#include "core/activity/ActivitySyncReset.h"

#include "core/foundation/JsonRecord.h"
#include "core/sync/SyncKeys.h"

namespace velmora {

namespace ActivitySync {

namespace {

// A comparison that either decides (before or not) or passes to the next
// criterion.
enum class Verdict { before, notBefore, undecided };

// A criterion that applies ends the comparison even when `before` is false, so two records can
// each be "not before" the other.
Verdict decide(bool applies, bool before) {
  if (!applies) return Verdict::undecided;
  return before ? Verdict::before : Verdict::notBefore;
}

// The reference may point into `reset`, which must outlive its use.
const QString& epochOf(const Reset& reset) {
  static const QString initial = QStringLiteral("initial");
  return reset.policy && reset.policy->captureEpoch ? *reset.policy->captureEpoch : initial;
}

// No value means no policy, which is distinct from a flag that is off.
template <class Field>
std::optional<bool> flag(const Reset& reset, Field field) {
  if (!reset.policy) return std::nullopt;
  return (*reset.policy).*field;
}

} // namespace

bool resetComesBefore(const Reset& left, const Reset& right) {
  const Verdict verdicts[] = {
      [&] { return decide(left.cleared.has_value() != right.cleared.has_value(), !left.cleared); }(),
      decide(left.generation != right.generation, SyncProjection::idLess(left.generation, right.generation)),
      [&] {
        // An absent policy differs even from revision 0, so beyond this criterion both records
        // have a policy or neither has.
        const auto revision = [](const Reset& r) {
          return r.policy ? std::optional(r.policy->revision) : std::nullopt;
        };
        return decide(revision(left) != revision(right), revision(left).value_or(0) < revision(right).value_or(0));
      }(),
      [&] {
        const auto l = flag(left, &ActivityPolicy::enabled), r = flag(right, &ActivityPolicy::enabled);
        return decide(l != r, l == true);
      }(),
      [&] {
        const auto l = flag(left, &ActivityPolicy::includeOpened), r = flag(right, &ActivityPolicy::includeOpened);
        return decide(l != r, l == true);
      }(),
  };
  // The verdicts are all worked out already; their order in the array is their rank.
  for (Verdict verdict : verdicts)
    if (verdict != Verdict::undecided) return verdict == Verdict::before;
  return SyncProjection::idLess(epochOf(left), epochOf(right));
}

const Reset& winningReset(const std::vector<Reset>& records) {
  // Stable insertion sort: the rule is no strict weak order, so the standard
  // sorts' preconditions do not hold.
  std::vector<const Reset*> ordered;
  ordered.reserve(records.size());
  for (const Reset& record : records) {
    // A record moves left only past those it comes before, and stops at the first it does not.
    // Generations g1, g3, g2 with no clears end as g1, g2, g3, so g3 wins; between equals the
    // later record wins.
    auto at = ordered.end();
    while (at != ordered.begin() && resetComesBefore(record, **(at - 1))) --at;
    ordered.insert(at, &record);
  }
  // Refers to an element of `records`, so it is valid only as long as that vector is.
  return *ordered.back();
}

} // namespace ActivitySync

ActivitySync::Reset JsonCoding<ActivitySync::Reset>::read(const JsonValue& v) {
  JsonRecord r(v);
  return {r.required<QString>("generation"), r.optional<Timestamp>("cleared"), r.optional<ActivityPolicy>("policy")};
}

// capture() compares this text with the baseline's, so a different field order would make
// unchanged records look changed.
void JsonCoding<ActivitySync::Reset>::write(JsonWriter& w, const ActivitySync::Reset& reset) {
  w.beginObject();
  w.optionalField("cleared", reset.cleared);
  w.field("generation", reset.generation);
  w.optionalField("policy", reset.policy);
  w.endObject();
}

} // namespace velmora

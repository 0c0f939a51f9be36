/*
 * Rebuilds a ledger from the replica's records. The policy is settled first because it decides
 * which events are accepted; then one walk over the event records adopts each event, skips it or
 * deletes it in the replica. The local ledger supplies the starting policy and the lowest possible
 * sequence, while its events are discarded. Last, the baseline takes the settled reset record.
 */
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivitySync.h"

#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"

#include <algorithm>
#include <vector>

namespace velmora::ActivitySync {

namespace {

// The policy the reset records settle on, from the local one.
std::expected<void, SyncError> settlePolicy(const SyncReplica& replica, const ActivityLedger& local,
                                            ActivityPolicy& policy) {
  // `policy` comes in holding the local policy, so without a reset record, or with deleted
  // versions only, the local one stands.
  const SyncRegister* resets = replica.records.find(resetKey);
  if (!resets) return {};
  std::vector<Reset> records;
  for (const SyncVersion& version : resets->versions) {
    if (!version.value) continue;
    auto record = SyncProjection::decode<Reset>(*version.value);
    if (!record) return std::unexpected(record.error());
    records.push_back(std::move(*record));
  }
  if (records.empty()) return {};
  const Reset& winner = winningReset(records);
  // The record's own generation and cleared date are laid over its policy afterwards, so they win
  // where the two differ.
  if (winner.policy) policy = *winner.policy;
  policy.generation = winner.generation;
  policy.cleared = winner.cleared;
  // Cleared at 50, recording started at 50. Without a clear, a local start of 10 and a record's 7
  // give 7; a winner without a policy leaves the local start.
  policy.started = winner.cleared ? *winner.cleared : std::min(local.policy.started, policy.started);
  return {};
}

} // namespace

std::expected<ActivityLedger, SyncError> project(SyncReplica& replica, const ActivityLedger& local) {
  ActivityLedger result = local;
  if (auto settled = settlePolicy(replica, local, result.policy); !settled) return std::unexpected(settled.error());
  result.events = {};

  // Walks a copy (O(1)): the writes below change the replica's own map.
  const SyncReplica::Registers records = replica.records;
  ActivityLedger::Events::Loader events;
  std::int64_t sequence = result.sequence.value_or(0);
  // Tells "no sequence" from 0: the result has none only if the local ledger had none and no event
  // was adopted.
  bool sequenced = result.sequence.has_value();
  for (const auto& [key, syncRegister] : records) {
    if (!key.startsWith(eventKeyPrefix)) continue;
    const auto& versions = syncRegister.versions;
    const auto valued =
        std::count_if(versions.begin(), versions.end(), [](const SyncVersion& v) { return v.value.has_value(); });
    // One value beside one deletion counts 1 of 2, so a resolving deletion is written; deletions
    // alone count 0 and need no write.
    if (valued != static_cast<std::ptrdiff_t>(versions.size())) {
      // A deletion wins over any concurrent change of the same event.
      if (valued > 0)
        if (auto written = replica.write(key, std::nullopt, true); !written) return std::unexpected(written.error());
      // Left in place, the entry would look to captureAllEvents like an event that left the
      // ledger, and be deleted once more.
      replica.baseline.remove(key);
      continue;
    }
    const SyncVersion* version = preferredVersion(syncRegister, nullptr);
    if (!version || !version->value) continue;
    auto event = SyncProjection::decode<ActivityEvent>(*version->value);
    if (!event) return std::unexpected(event.error());
    if (!acceptsActivity(result, *event)) {
      if (auto written = replica.write(key, std::nullopt, false); !written) return std::unexpected(written.error());
      continue;
    }
    // A local sequence of 5 with events at 3 and 9 ends at 9; an event without one counts as 0.
    sequence = std::max(sequence, event->sequence.value_or(0));
    sequenced = true;
    // Keeps the text as received; captureEvent compares its own encoding with it.
    replica.baseline.set(key, *version->value);
    // Copied before the event is moved from. The map is keyed by the event's own id, not by the
    // register's key.
    QString id = event->id;
    events.add(std::move(id), std::move(*event));
  }
  result.events = std::move(events).build();
  result.sequence = sequenced ? std::optional(sequence) : std::nullopt;

  // Encodes the settled policy, which may differ from the winning record, for instance in its
  // start; the next capture then finds no difference to write.
  auto reset = SyncProjection::encode(Reset::of(result.policy));
  if (!reset) return std::unexpected(reset.error());
  replica.baseline.set(resetKey, std::move(*reset));
  replica.preferredVersions = {};
  return result;
}

} // namespace velmora::ActivitySync

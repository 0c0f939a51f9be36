/*
 * Joins a reply into copies of the caller's replica and ledger, so a refusal at any step leaves
 * the input as it was. The ledger's own changes are captured before the received registers are
 * joined, so the projection that rebuilds the ledger draws on both sides. Redaction and expiry
 * then alter that ledger, and a second capture writes their effect back, so the returned ledger
 * and replica belong together.
 */
#include "Velmora/activity/ActivityExchangeMerge.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivityRedaction.h"
#include "core/activity/ActivitySync.h"
#include "core/activity/ActivitySyncValidation.h"
#include "core/sync/SyncValueText.h"

namespace velmora::ActivityExchange {

std::expected<Merged, SyncFailure> merge(const MergeInput& input, const DayCalendar& calendar) {
  auto refuse = [] { return std::unexpected(SyncFailure::of(SyncUIError::invalidData)); };
  SyncRegisterBatch received;
  for (const SyncRow& row : input.rows) {
    const bool accepted = row.key.startsWith(QStringLiteral("activity:")) || row.key == ActivitySync::resetKey;
    // One foreign or repeated key refuses the whole reply, not just its row; nothing has been
    // joined yet.
    if (!accepted || received.contains(row.key)) return refuse();
    auto value = SyncProjection::decode<SyncRegister>(row.state);
    if (!value) return std::unexpected(SyncFailure::saying(value.error().description()));
    received.emplace(row.key, std::move(*value));
  }

  SyncReplica replica = input.replica;
  if (auto captured = ActivitySync::capture(input.ledger, replica, input.captured ? &*input.captured : nullptr);
      !captured)
    return std::unexpected(SyncFailure::saying(captured.error().description()));
  if (auto joined = replica.receive(received, &ActivitySync::validate); !joined)
    return std::unexpected(SyncFailure::saying(joined.error().description()));
  auto projected = ActivitySync::project(replica, input.ledger);
  if (!projected) return std::unexpected(SyncFailure::saying(projected.error().description()));
  // The projection left the replica's baseline holding exactly the texts of
  // the ledger it built, so the capture after redacting and expiring needs
  // to look only at what those two changed.
  const ActivityLedger projectedLedger = *projected;
  ActivityLedger ledger = std::move(*projected);
  if (input.library) redactDeletedSources(ledger, *input.library);
  expireActivity(ledger, input.now, calendar);
  if (auto captured = ActivitySync::capture(ledger, replica, &projectedLedger); !captured)
    return std::unexpected(SyncFailure::saying(captured.error().description()));

  for (const SyncRow& row : input.uploaded) {
    const SyncRegister* now = replica.records.find(row.key);
    const SyncRegister* then = input.uploadedFrom ? input.uploadedFrom->records.find(row.key) : nullptr;
    // A key is settled when neither replica has a register for it or both hold equal ones. If the
    // register changed after the batch was made, the upload carried an older value, so the key
    // stays pending.
    if ((!now && !then) || (now && then && *now == *then)) replica.pending.remove(row.key);
  }
  return Merged{std::move(ledger), std::move(replica)};
}

} // namespace velmora::ActivityExchange

/*
 * Merges received registers into the replica, all or nothing. Each key is tested and joined with
 * the register held under it, and the joined values are checked. The records and counter are
 * replaced only after the last key has passed, while pending keys and the baseline stay as they
 * were.
 */
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"

#include <algorithm>

namespace velmora {

std::expected<void, SyncError> SyncReplica::receive(const SyncRegisterBatch& registers, SyncValueCheck check) {
  // Joined into copies (O(1) each), kept only when every key succeeded.
  Registers joinedRecords = records;
  std::int64_t raisedCounter = counter;
  static const SyncRegister empty;
  for (const auto& [key, received] : registers) {
    if (!SyncProjection::isValidKey(key)) return std::unexpected(SyncDataError::invalidRecord(key));
    const SyncRegister* existing = joinedRecords.find(key);
    auto joinedRegister = joined(existing ? *existing : empty, received);
    if (!joinedRegister) return std::unexpected(joinedRegister.error());
    // Versions already held are checked again with the new ones; a deletion has no value to check.
    for (const SyncVersion& version : joinedRegister->versions) {
      if (!version.value) continue;
      const std::expected<void, SyncError> accepted =
          check ? check(key, *version.value)
                : std::expected<void, SyncError>(SyncProjection::validate(key, *version.value));
      if (!accepted) return std::unexpected(accepted.error());
    }
    // If counter is 5 and this gives 7, the next write() counts at least 8.
    raisedCounter = std::max(raisedCounter, combinedCounter(*joinedRegister, peerID));
    joinedRecords.set(key, std::move(*joinedRegister));
  }
  records = std::move(joinedRecords);
  counter = raisedCounter;
  return {};
}

} // namespace velmora

#pragma once
// The next slice of a replica's pending keys as rows to deliver: at most
// `limit` rows and `byteLimit` bytes (a row costs its key's and state's
// UTF-8 bytes plus 128; the first row is always taken, however large),
// ordered by kind so that containers arrive before what they hold —
// thoughts and workspaces, then placements and tasks, then blocks, then
// every other key — and by the sync model's key order within a kind.
// A pending key without a register is skipped (it stays pending).
//
// Only the first `limit` keys in that order can be sent, so only those are
// sorted: a batch from a library's worth of pending keys costs a selection
// (linear), not a full sort. Pure; callers run it off the GUI thread on a copy of the
// replica. `cancelled`, when given, is asked before each key.

#include "core/foundation/JsonError.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncRow.h"

#include <atomic>
#include <expected>
#include <vector>

namespace velmora::SyncUploadBatch {

inline constexpr int kTransportRows = 2000;
inline constexpr qsizetype kTransportBytes = 6'000'000;
inline constexpr int kActivityRows = 500;
inline constexpr qsizetype kActivityBytes = 1'000'000;

// 0 thought/workspace, 1 placement/task, 2 block, 3 anything else.
int kindRank(const QString& key);

// What a batch failed with: a register that could not be encoded, or the
// caller's cancellation.
struct BatchError {
  enum class Kind { encoding, cancelled };
  Kind kind = Kind::encoding;
  QString message;
  friend bool operator==(const BatchError&, const BatchError&) = default;
};

std::expected<std::vector<SyncRow>, BatchError> make(const SyncReplica& replica, int limit, qsizetype byteLimit,
                                                     const std::atomic<bool>* cancelled = nullptr);

} // namespace velmora::SyncUploadBatch

#pragma once
// The sync state the sync benchmarks measure on: the generated library's
// replica as a synced library holds it (every key written once and
// uploaded) and a batch of versions received from another device. Each is
// made once per process. The ledger's are in ActivityBenchReplicas.h.

#include "bench/support/BenchLibrary.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"

#include <algorithm>
#include <cstdlib>

namespace velmora {

inline SyncBinding benchBinding() {
  return {QStringLiteral("https://sync.example"), QStringLiteral("bench-account")};
}

inline const SyncReplica& benchLibraryReplica() {
  static const SyncReplica replica = [] {
    SyncReplica made = SyncReplica::make(benchBinding(), QStringLiteral("BENCH-PEER"));
    if (!made.capture(benchLibrary(), nullptr)) std::abort();
    made.pending = {};
    return made;
  }();
  return replica;
}

// New text for `count` blocks of the library, from a device of its own,
// concurrent with what the replica holds.
inline SyncRegisterBatch benchReceivedBlocks(int count) {
  SyncRegisterBatch batch;
  int made = 0;
  for (const auto& [id, block] : benchLibrary().blocks) {
    if (made++ == count) break;
    Block changed = block;
    changed.task.reset();
    changed.indent = std::clamp<std::int64_t>(changed.indent, 0, 100);
    changed.text += QStringLiteral(" (elsewhere)");
    if (changed.kind == BlockKind::todo) changed.checked = false;
    if (changed.media && !changed.media->isValid()) changed.media.reset();
    auto text = SyncProjection::encode(changed);
    if (!text) std::abort();
    const QString key = SyncProjection::blockKey(id);
    batch.emplace(
        key,
        SyncRegister{{SyncVersion{QStringLiteral("OTHER:%1").arg(made), {{QStringLiteral("OTHER"), made}}, *text}}});
  }
  return batch;
}

} // namespace velmora

#pragma once
// The sync state the sync benchmarks measure on: the generated library's
// replica as a synced library holds it (every key written once and
// uploaded), an activity ledger of a busy year with its replica, and a batch
// of versions received from another device. Each is made once per process.

#include "bench/support/BenchLibrary.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivitySync.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"

#include <algorithm>
#include <cstdlib>

namespace velmora {

inline SyncBinding benchBinding() { return {QStringLiteral("https://sync.example"), QStringLiteral("bench-account")}; }

inline const SyncReplica& benchLibraryReplica() {
  static const SyncReplica replica = [] {
    SyncReplica made = SyncReplica::make(benchBinding(), QStringLiteral("BENCH-PEER"));
    if (!made.capture(benchLibrary(), nullptr)) std::abort();
    made.pending = {};
    return made;
  }();
  return replica;
}

// 20,000 events (1,000 in a smoke run) over the last year.
inline const ActivityLedger& benchLedger() {
  static const ActivityLedger ledger = [] {
    const int count = std::getenv("VELMORA_BENCH_SMOKE") ? 1000 : 20000;
    const DayCalendar calendar(QTimeZone::utc());
    ActivityLedger made = newActivityLedger(Timestamp{700000000}, true);
    for (int i = 0; i < count; ++i)
      appendActivity(made, ActivityEvent::make(QStringLiteral("OP-%1").arg(i), made.policy.generation,
                                               QStringLiteral("BENCH-DEVICE"),
                                               ActivityTarget::thought(generatedThoughtID(i % 1000)), ActivityKind::edited,
                                               u"A thought", Timestamp{700000000.0 + i * 1500}, calendar));
    return made;
  }();
  return ledger;
}

inline const SyncReplica& benchActivityReplica() {
  static const SyncReplica replica = [] {
    SyncReplica made = SyncReplica::make(benchBinding(), QStringLiteral("BENCH-PEER"));
    if (!ActivitySync::capture(benchLedger(), made, nullptr)) std::abort();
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
    batch.emplace(key, SyncRegister{{SyncVersion{QStringLiteral("OTHER:%1").arg(made), {{QStringLiteral("OTHER"), made}}, *text}}});
  }
  return batch;
}

} // namespace velmora

#pragma once
// An activity ledger of a busy year and its replica as a synced library
// holds it (every event written once and uploaded), for the benchmarks of
// the capture before saving. Each is made once per process.

#include "bench/support/SyncBenchReplicas.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivitySync.h"

#include <cstdlib>

namespace velmora {

// 20,000 events (1,000 in a smoke run) over the last year.
inline const ActivityLedger& benchLedger() {
  static const ActivityLedger ledger = [] {
    const int count = std::getenv("VELMORA_BENCH_SMOKE") ? 1000 : 20000;
    const DayCalendar calendar(QTimeZone::utc());
    ActivityLedger made = newActivityLedger(Timestamp{700000000}, true);
    for (int i = 0; i < count; ++i)
      appendActivity(made, ActivityEvent::make(
                               QStringLiteral("OP-%1").arg(i), made.policy.generation, QStringLiteral("BENCH-DEVICE"),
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

} // namespace velmora

// The history exchange's merge of a 500-row reply into a ledger of 100,000
// events (10,000 in a smoke run) and its replica, as a worker runs it, and
// the GUI thread's part: the merged ledger and replica assigned back.
#include "Velmora/activity/ActivityExchangeMerge.h"

#include "bench/support/SyncBenchReplicas.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivitySync.h"
#include "core/storage/Archive.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace velmora;

namespace {

// UTC keeps the events' days the same whatever time zone the machine is set to.
const DayCalendar& exchangeBenchCalendar() {
  static const DayCalendar calendar(QTimeZone::utc());
  return calendar;
}

// Appends `count` events numbered from `from` to a copy of `base`, or to a new ledger when it is
// null. The number gives both the operation's name and its time, so a continuation must start
// where the base ended: 500 events from 100,000 become OP-100000 to OP-100499, all later than the
// base's. Events lie 300 seconds apart, 288 a day, and go round 1,000 thoughts. The copy keeps the
// base's policy, so both share one generation.
ActivityLedger exchangeBenchLedger(int count, int from, const QString& device, const ActivityLedger* base) {
  ActivityLedger made = base ? *base : newActivityLedger(Timestamp{700000000}, true);
  for (int i = from; i < from + count; ++i)
    appendActivity(made,
                   ActivityEvent::make(QStringLiteral("OP-%1").arg(i), made.policy.generation, device,
                                       ActivityTarget::thought(generatedThoughtID(i % 1000)), ActivityKind::edited,
                                       u"A thought", Timestamp{700000000.0 + i * 300}, exchangeBenchCalendar()));
  return made;
}

struct ExchangeBenchState {
  ActivityLedger ledger;
  SyncReplica replica;
  std::vector<SyncRow> reply;
};

// Built once, at the first benchmark's call and before its timed loop, then shared read-only by
// all three. A capture that fails ends the program, since no time measured after it would mean
// anything.
const ExchangeBenchState& exchangeBenchState() {
  static const ExchangeBenchState made = [] {
    const int count = std::getenv("VELMORA_BENCH_SMOKE") ? 10000 : 100000;
    ExchangeBenchState state;
    state.ledger = exchangeBenchLedger(count, 0, QStringLiteral("BENCH-DEVICE"), nullptr);
    state.replica = SyncReplica::make(benchBinding(), QStringLiteral("BENCH-PEER"));
    if (!ActivitySync::capture(state.ledger, state.replica, nullptr)) std::abort();
    // Must come before the copy below: otherwise the other replica would inherit the first
    // capture's pending keys, and the reply would carry the whole ledger's rows rather than the
    // new events' alone.
    state.replica.pending = {};
    // Another device's 500 new events, as its exchange would send them.
    SyncReplica other = state.replica;
    other.peerID = QStringLiteral("OTHER-PEER");
    other.counter = 0;
    const ActivityLedger theirs = exchangeBenchLedger(500, count, QStringLiteral("OTHER-DEVICE"), &state.ledger);
    // The shared ledger is passed as the baseline, so this capture has only the difference between
    // the two ledgers to record.
    if (!ActivitySync::capture(theirs, other, &state.ledger)) std::abort();
    // The reply is made from the keys this capture left pending, each with its record encoded as a
    // row.
    other.pending.forEach([&](const QString& key) {
      state.reply.push_back({key, SyncProjection::encode(*other.records.find(key)).value()});
    });
    return state;
  }();
  return made;
}

void BM_ActivityExchangeMerge500Rows(benchmark::State& state) {
  const ExchangeBenchState& fixture = exchangeBenchState();
  // The event count tells a full run from a smoke run in the results.
  state.counters["events"] = static_cast<double>(fixture.ledger.events.size());
  state.counters["rows"] = static_cast<double>(fixture.reply.size());
  // The last value is the merge's time: 700000000 + 100500 * 300 = 730150000, one 300-second step
  // after the newest event of a full run, so no event in either ledger lies in its future. The
  // input is const and made outside the loop, so every iteration merges the same unmerged state.
  const ActivityExchange::MergeInput input{fixture.replica,
                                           fixture.reply,
                                           fixture.ledger,
                                           std::nullopt,
                                           {},
                                           std::nullopt,
                                           Timestamp{700000000.0 + 100500 * 300}};
  for (auto _ : state) {
    auto merged = ActivityExchange::merge(input, exchangeBenchCalendar());
    if (!merged) state.SkipWithError(qPrintable(merged.error().description));
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_ActivityExchangeMerge500Rows)->Unit(benchmark::kMillisecond);

// The same merge as the exchange runs it when the replica's baseline is the
// one the last save's capture (or the last merge) left: the ledger it was
// captured from comes along, so writing the ledger in looks at no event.
void BM_ActivityExchangeMerge500RowsAfterASave(benchmark::State& state) {
  const ExchangeBenchState& fixture = exchangeBenchState();
  state.counters["events"] = static_cast<double>(fixture.ledger.events.size());
  // Differs from the first benchmark's input only in the ledger added at the end, so the two times
  // can be compared directly: the gap between them is what that baseline saves.
  const ActivityExchange::MergeInput input{fixture.replica,
                                           fixture.reply,
                                           fixture.ledger,
                                           std::nullopt,
                                           {},
                                           std::nullopt,
                                           Timestamp{700000000.0 + 100500 * 300},
                                           fixture.ledger};
  for (auto _ : state) {
    auto merged = ActivityExchange::merge(input, exchangeBenchCalendar());
    if (!merged) state.SkipWithError(qPrintable(merged.error().description));
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_ActivityExchangeMerge500RowsAfterASave)->Unit(benchmark::kMillisecond);

void BM_ActivityExchangeApplyOnTheGuiThread(benchmark::State& state) {
  const ExchangeBenchState& fixture = exchangeBenchState();
  const ActivityExchange::MergeInput input{fixture.replica,
                                           fixture.reply,
                                           fixture.ledger,
                                           std::nullopt,
                                           {},
                                           std::nullopt,
                                           Timestamp{700000000.0 + 100500 * 300}};
  // Merged once, outside the timed loop, because only the applying is measured here. The result is
  // read through `merged->` below, so a failed merge has to stop the program first.
  auto merged = ActivityExchange::merge(input, exchangeBenchCalendar());
  if (!merged) std::abort();
  // Holds the state before the merge, with the generated library beside it, and stays unchanged
  // through the loop.
  Archive archive;
  archive.collection = benchLibrary();
  archive.activity = fixture.ledger;
  archive.activitySync = fixture.replica;
  for (auto _ : state) {
    // The comparisons and assignments the controller makes before saving.
    Archive next = archive;
    // `next` starts each time from the unmerged archive, so the ledgers differ and the assignment
    // really runs. Were one archive reused, every iteration after the first would find them equal
    // and measure the comparison alone. The copy of the archive is part of the measured time.
    if (next.activity != merged->ledger) next.activity = merged->ledger;
    if (next.activitySync != merged->replica) next.activitySync = merged->replica;
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_ActivityExchangeApplyOnTheGuiThread)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it stands outside the unnamed namespace; the benchmarks registered above run
// from it.
BENCHMARK_MAIN();

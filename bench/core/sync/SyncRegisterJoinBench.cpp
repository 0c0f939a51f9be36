// The join of two registers when they are large: a register of 40,000
// versions where each supersedes the one before (all but one fall away:
// n log n), concurrent versions at the bound a register may hold (128 and
// 128 more, each with a clock of 128 writers: the most one row of an
// exchange costs the sync service), and concurrent single-writer versions
// up to that bound, to see the cost grow with what is kept.
#include "core/sync/SyncRegisterJoin.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// `count` versions of one writer, each written after the one before.
SyncRegister successiveVersions(int count) {
  SyncRegister chain;
  chain.versions.reserve(std::size_t(count));
  for (int n = 1; n <= count; ++n)
    chain.versions.push_back({QStringLiteral("W:%1").arg(n), {{QStringLiteral("W"), n}}, QStringLiteral("10")});
  return chain;
}

// `count` versions none of which has seen another; each clock names
// `width` writers (its own first among them).
SyncRegister concurrentVersions(int count, int width, int firstWriter) {
  SyncRegister many;
  for (int i = 0; i < count; ++i) {
    const int writer = firstWriter + i;
    SyncClock clock{{QStringLiteral("W%1").arg(writer, 4, 10, QLatin1Char('0')), 2}};
    for (int other = 0; static_cast<int>(clock.size()) < width; ++other)
      if (other != writer) clock.emplace(QStringLiteral("W%1").arg(other, 4, 10, QLatin1Char('0')), 1);
    many.versions.push_back({QStringLiteral("W%1:2").arg(writer), std::move(clock), QStringLiteral("10")});
  }
  return many;
}

void BM_SyncJoin40000SuccessiveVersions(benchmark::State& state) {
  const SyncRegister chain = successiveVersions(40'000);
  std::size_t kept = 0;
  for (auto _ : state) {
    auto result = joined(SyncRegister{}, chain);
    kept = result ? result->versions.size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["kept"] = double(kept);
}
BENCHMARK(BM_SyncJoin40000SuccessiveVersions)->Unit(benchmark::kMillisecond);

void BM_SyncJoinTwoRegistersAtTheBound(benchmark::State& state) {
  const int bound = static_cast<int>(kMaxSyncRegisterVersions);
  const SyncRegister held = concurrentVersions(bound, bound, 0);
  const SyncRegister pushed = concurrentVersions(bound, bound, bound);
  std::size_t kept = 0;
  for (auto _ : state) {
    auto result = joined(held, pushed);
    kept = result ? result->versions.size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["kept"] = double(kept);
}
BENCHMARK(BM_SyncJoinTwoRegistersAtTheBound)->Unit(benchmark::kMillisecond);

void BM_SyncJoinConcurrentVersions(benchmark::State& state) {
  const SyncRegister many = concurrentVersions(static_cast<int>(state.range(0)), 1, 0);
  for (auto _ : state) {
    auto result = joined(SyncRegister{}, many);
    benchmark::DoNotOptimize(result);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SyncJoinConcurrentVersions)->RangeMultiplier(2)->Range(16, 128)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

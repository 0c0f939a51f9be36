// Looking up the cached title and icon of an address, as every chip does on
// every refresh pass, in a full cache of 400 records (budget < 1 ms), and the
// request a pass makes for an address that is cached already (no fetch).
#include "Velmora/links/LinkMetadataStore.h"

#include "core/foundation/Pending.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace velmora;

namespace {

QString benchAddress(int n) {
  return QStringLiteral("https://site%1.example.com/articles/%2").arg(n % 97).arg(n);
}

void BM_CachedLookupAndRequest(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  (void)application;
  ManualClock clock(Timestamp{1'000'000});
  // Every fetch finishes at once with a title, so the cache fills.
  LinkMetadataStore store(
      [&](const QString& url) {
        return fulfilled(LinkMetadataEntry{url.right(12), QByteArray(600, 't'), clock.now()});
      },
      clock);
  for (int n = 0; n < 400; ++n) {
    store.request(benchAddress(n));
    QCoreApplication::processEvents();
  }
  int n = 0;
  for (auto _ : state) {
    const QString address = benchAddress(n++ % 400);
    benchmark::DoNotOptimize(store.entry(address));
    store.request(address);
  }
  state.counters["cached"] = static_cast<double>(store.entries().size());
}
BENCHMARK(BM_CachedLookupAndRequest)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();

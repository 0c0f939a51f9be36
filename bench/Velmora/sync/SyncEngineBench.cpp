// The sync engine's steps on the generated library (its replica holds one
// register per key, about 120,000): a receive pass with one changed row
// (the merge a worker runs, and the install on the GUI thread), an upload
// batch from every key pending, the GUI thread's part of an upload tick,
// the transport's write of 2,000 rows into a store holding every key, and
// reading the transport's status.
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/ThreadedParts.h"
#include "Velmora/sync/ReceivedRows.h"
#include "Velmora/sync/transport/SyncRowStore.h"
#include "Velmora/sync/transport/SyncTransport.h"
#include "tests/support/QuietNeighbours.h"

#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SyncBenchReplicas.h"

#include "Velmora/store/Preferences.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncUploadBatch.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace velmora;

namespace {

Archive engineBenchArchive() {
  Archive archive;
  archive.collection = benchLibrary();
  archive.sync = benchLibraryReplica();
  return archive;
}

// Every register as the transport holds it, with one block edited on
// another device.
const std::vector<SyncRow>& engineBenchRows() {
  static const std::vector<SyncRow> rows = [] {
    std::vector<SyncRow> made;
    benchLibraryReplica().records.forEach([&](const QString& key, const SyncRegister& value) {
      made.push_back({key, SyncProjection::encode(value).value()});
    });
    const SyncRegisterBatch changed = benchReceivedBlocks(1);
    for (SyncRow& row : made) {
      auto found = changed.find(row.key);
      if (found == changed.end()) continue;
      const SyncRegister* held = benchLibraryReplica().records.find(row.key);
      SyncVersion version = found->second.versions.front();
      version.clock = combinedClock(*held);
      version.clock[QStringLiteral("OTHER")] = 1;
      row.state = SyncProjection::encode(SyncRegister{{version}}).value();
    }
    return made;
  }();
  return rows;
}

void BM_SyncReceiveMergeOneChangedRow(benchmark::State& state) {
  const Archive snapshot = engineBenchArchive();
  const std::vector<SyncRow>& rows = engineBenchRows();
  state.counters["rows"] = static_cast<double>(rows.size());
  for (auto _ : state) {
    // As the receiving runs it: the rebuild's passes on the threaded runner.
    auto merged = ReceivedRows::merge(snapshot, rows, nullptr, ThreadedParts());
    if (!merged || !*merged) state.SkipWithError("expected a merged archive");
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_SyncReceiveMergeOneChangedRow)->Unit(benchmark::kMillisecond);

// The same pass as the engine runs it once the first receive after starting
// is done: the transport hands over only the rows it changed since.
void BM_SyncReceiveMergeRowsChangedSince(benchmark::State& state) {
  const Archive snapshot = engineBenchArchive();
  std::vector<SyncRow> changed;
  for (const SyncRow& row : engineBenchRows()) {
    const SyncRegister* held = snapshot.sync->records.find(row.key);
    if (!held || SyncProjection::encode(*held).value() != row.state) changed.push_back(row);
  }
  state.counters["rows"] = static_cast<double>(changed.size());
  for (auto _ : state) {
    auto merged = ReceivedRows::merge(snapshot, changed, nullptr, ThreadedParts());
    if (!merged || !*merged) state.SkipWithError("expected a merged archive");
    benchmark::DoNotOptimize(merged);
  }
}
BENCHMARK(BM_SyncReceiveMergeRowsChangedSince)->Unit(benchmark::kMillisecond);

void BM_SyncReceiveInstallOnTheGuiThread(benchmark::State& state) {
  QTemporaryDir dir;
  Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  LibraryDisk disk;
  const Archive original = engineBenchArchive();
  std::unique_ptr<AppStore> store =
      openBenchStore(dir.path(), original, StoreEnvironment{disk, preferences, clock, delays, neighbours});
  auto merged = ReceivedRows::merge(store->archive(), engineBenchRows());
  if (!merged || !*merged) std::abort();
  const Archive received = **merged;
  const Archive before = store->archive();
  bool forth = true;
  for (auto _ : state) {
    // What the install does once the archive is on disk.
    store->setArchive(forth ? received : before);
    store->saving().cancelScheduled();
    store->saving().setNeedsSave(false);
    forth = !forth;
  }
  store.reset();
  QCoreApplication::processEvents();
}
BENCHMARK(BM_SyncReceiveInstallOnTheGuiThread)->Unit(benchmark::kMillisecond);

void BM_SyncUploadBatchFromEveryKeyPending(benchmark::State& state) {
  SyncReplica replica = benchLibraryReplica();
  replica.records.forEach([&](const QString& key, const SyncRegister&) { replica.pending.insert(key); });
  state.counters["pending"] = static_cast<double>(replica.pending.size());
  for (auto _ : state) {
    auto batch = SyncUploadBatch::make(replica, SyncUploadBatch::kTransportRows, SyncUploadBatch::kTransportBytes);
    if (!batch || batch->size() != 2000) state.SkipWithError("expected 2000 rows");
    benchmark::DoNotOptimize(batch);
  }
}
BENCHMARK(BM_SyncUploadBatchFromEveryKeyPending)->Unit(benchmark::kMillisecond);

// The GUI thread's part of an upload tick after a 2,000-row write: each
// written key leaves the pending set when its register is unchanged, and
// the replica goes back into the archive.
void BM_SyncUploadTickOnTheGuiThread(benchmark::State& state) {
  SyncReplica replica = benchLibraryReplica();
  replica.records.forEach([&](const QString& key, const SyncRegister&) { replica.pending.insert(key); });
  Archive archive = engineBenchArchive();
  archive.sync = replica;
  auto batch = SyncUploadBatch::make(replica, SyncUploadBatch::kTransportRows, SyncUploadBatch::kTransportBytes);
  if (!batch) std::abort();
  std::vector<QString> keys;
  for (const SyncRow& row : *batch) keys.push_back(row.key);
  const SyncReplica made = replica;
  for (auto _ : state) {
    Archive next = archive;
    for (const QString& key : keys) {
      const SyncRegister* was = made.records.find(key);
      const SyncRegister* is = next.sync->records.find(key);
      if ((!was && !is) || (was && is && *was == *is)) next.sync->pending.remove(key);
    }
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_SyncUploadTickOnTheGuiThread)->Unit(benchmark::kMillisecond);

void BM_SyncTransportStoreWrite2000Rows(benchmark::State& state) {
  QTemporaryDir dir;
  SyncRowStore store;
  if (!store.open(dir.filePath(QStringLiteral("bench.sqlite")))) std::abort();
  const std::vector<SyncRow>& rows = engineBenchRows();
  if (!store.write(rows)) std::abort();
  const std::vector<SyncRow> batch(rows.begin(), rows.begin() + std::min<std::size_t>(2000, rows.size()));
  for (auto _ : state) {
    if (!store.write(batch)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_SyncTransportStoreWrite2000Rows)->Unit(benchmark::kMillisecond);

void BM_SyncTransportStatus(benchmark::State& state) {
  QTemporaryDir dir;
  SyncTransport transport(dir.filePath(QStringLiteral("status.sqlite")), QUrl(QStringLiteral("http://127.0.0.1:9")),
                          QStringLiteral("token"), QStringLiteral("account"));
  for (auto _ : state) {
    SyncTransportStatus status = transport.status();
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_SyncTransportStatus)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}

// Two sync steps on the generated library: the walk that finds the
// attachment files to transfer (every block looked at once, after the
// library's revision moved), and quitting's delivery of 2,000 rows, the
// batch built from a copy of the replica with every key pending and
// written into a transport store that holds every key.
#include "Velmora/sync/WritingAssetSync.h"
#include "Velmora/sync/transport/SyncRowStore.h"

#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/SyncBenchReplicas.h"

#include "core/sync/SyncUploadBatch.h"
#include "core/sync/SyncValueText.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace velmora;

namespace {

void BM_AttachmentWalkOfTheLibrary(benchmark::State& state) {
  const Collection& library = benchLibrary();
  const WritingMediaKeys verified;
  std::size_t found = 0;
  for (auto _ : state) {
    WritingMediaKeys queued;
    std::deque<WritingMedia> queue;
    WritingAssetSync::extendQueue(library, verified, queued, queue);
    found = queue.size();
    benchmark::DoNotOptimize(queue);
  }
  state.counters["blocks"] = static_cast<double>(library.blocks.size());
  state.counters["files"] = static_cast<double>(found);
}
BENCHMARK(BM_AttachmentWalkOfTheLibrary)->Unit(benchmark::kMillisecond);

// The walk once the revision moved after the first: one block's text
// changed, so only it is looked at.
void BM_AttachmentWalkAfterOneEdit(benchmark::State& state) {
  const Collection& library = benchLibrary();
  Collection edited = library;
  QString blockID;
  library.blocks.forEach([&](const QString& id, const Block&) {
    if (blockID.isEmpty()) blockID = id;
  });
  Block block = *edited.blocks.find(blockID);
  block.text += QStringLiteral("x");
  edited.blocks.set(blockID, block);
  WritingAssetSync assets([] { return std::chrono::milliseconds(0); });
  assets.noteLibrary(library);
  bool flip = false;
  for (auto _ : state) {
    assets.noteLibrary(flip ? library : edited);
    flip = !flip;
  }
  state.counters["queued"] = static_cast<double>(assets.queued());
}
BENCHMARK(BM_AttachmentWalkAfterOneEdit)->Unit(benchmark::kMicrosecond);

void BM_QuitBatchAndWrite2000Rows(benchmark::State& state) {
  SyncReplica replica = benchLibraryReplica();
  replica.records.forEach([&](const QString& key, const SyncRegister&) { replica.pending.insert(key); });
  QTemporaryDir dir;
  SyncRowStore store;
  if (!store.open(dir.filePath(QStringLiteral("quit.sqlite")))) std::abort();
  std::vector<SyncRow> every;
  replica.records.forEach([&](const QString& key, const SyncRegister& value) {
    every.push_back({key, SyncProjection::encode(value).value()});
  });
  if (!store.write(every)) std::abort();
  for (auto _ : state) {
    const SyncReplica copy = replica;
    auto batch = SyncUploadBatch::make(copy, SyncUploadBatch::kTransportRows, SyncUploadBatch::kTransportBytes);
    if (!batch || batch->size() != 2000) state.SkipWithError("expected 2000 rows");
    if (!store.write(*batch)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_QuitBatchAndWrite2000Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv);
}

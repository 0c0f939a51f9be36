// Workspace Trash operations on the generated 10k-thought / 100k-block
// library, GUI-thread time:
// - moving the open workspace to the Trash (the lifecycle step, the window's
//   repair and the rewritten step; budget 5 ms);
// - deleting a trashed workspace for good while 40 scopes hold 60 undo steps
//   each, a quarter of them naming it (budget 20 ms). The immediate write is
//   excluded: the time between the save's snapshot and its hand-over to the
//   backups is taken out.
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/WorkspaceTrash.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"

#include "bench/support/BenchLibrary.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

const QString kDeleted = QStringLiteral("BENCH-DELETED");

struct Fixture : MarkedBenchStore {
  QString trashed;
  ContentRef selected;

  Fixture() {
    Archive archive;
    archive.collection = generateLibrary(benchLibraryShape());
    for (const auto& [id, workspace] : archive.collection.workspaces) {
      if (workspace.saved && !workspace.trashed && !workspace.cards.empty()) {
        trashed = id;
        selected = workspace.cards.front().ref;
        break;
      }
    }
    if (trashed.isEmpty()) std::abort();
    archive.session = AppSession{selected, trashed, true};
    open(std::move(archive));
  }
};

void BM_TrashOpenWorkspace(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  for (auto _ : state) {
    f.clock.advance(2);
    f.store->selectCard(f.selected);
    const auto start = Steady::now();
    trashWorkspace(*f.store, f.trashed);
    const auto elapsed = Steady::now() - start;
    if (f.store->archive().session.workspaceID) state.SkipWithError("the window stayed on the canvas");
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    // Undoing brings the canvas back for the next round (untimed).
    f.clock.advance(2);
    f.store->transactions().undo();
    if (f.store->archive().session.workspaceID != f.trashed) state.SkipWithError("undo did not reopen the canvas");
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_TrashOpenWorkspace)->UseManualTime()->Unit(benchmark::kMillisecond);

// 40 scopes of 60 steps, each step changing a block and every fourth also the
// workspace deleted; plus the workspace's own scope.
Archive::Histories crowdedHistories(const Collection& library) {
  const Block& block = library.blocks.begin()->second;
  Workspace deleted;
  deleted.id = kDeleted;
  Archive::Histories histories;
  for (int scope = 0; scope <= 40; ++scope) {
    History history;
    for (int i = 0; i < 60; ++i) {
      HistoryEntry entry;
      entry.label = QStringLiteral("Step %1").arg(i);
      entry.time = Timestamp{double(scope * 100 + i)};
      Block after = block;
      after.text += QString::number(i);
      entry.blocks.push_back(ObjectChange<Block>{block.id, block, after});
      if (i % 4 == 0 || scope == 40) entry.workspaces.push_back(ObjectChange<Workspace>{kDeleted, deleted, deleted});
      history.undo.push_back(std::move(entry));
    }
    histories.set(scope == 40 ? kDeleted : QStringLiteral("t:SCOPE-%1").arg(scope), std::move(history));
  }
  return histories;
}

void BM_PermanentlyDeleteWorkspace(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const Archive::Histories histories = crowdedHistories(f.store->archive().collection);
  std::chrono::nanoseconds flushes{0};
  for (auto _ : state) {
    Archive prepared = f.store->archive();
    Workspace deleted = Workspace::make(kDeleted, QStringLiteral("Deleted"), f.selected, {Card{f.selected}}, f.clock);
    deleted.saved = true;
    deleted.trashed = f.clock.now();
    prepared.collection.workspaces.set(kDeleted, deleted);
    prepared.history = histories;
    f.store->setArchive(std::move(prepared));
    QCoreApplication::processEvents();

    const auto start = Steady::now();
    permanentlyDeleteWorkspace(*f.store, kDeleted);
    const auto end = Steady::now();
    if (f.store->archive().collection.workspaces.contains(kDeleted)) state.SkipWithError("not deleted");
    const auto flush = f.marks.written - f.marks.snapshot;
    flushes += flush;
    state.SetIterationTime(std::chrono::duration<double>(end - start - flush).count());
  }
  // The immediate write left out above.
  state.counters["flushMs"] = benchmark::Counter(std::chrono::duration<double, std::milli>(flushes).count(),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PermanentlyDeleteWorkspace)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

// The store on the generated 10k-thought / 100k-block library:
// - the GUI-thread time of one edit transaction (assigning the edited archive
//   and recording the step: revisions, publication, undo scope, ledger,
//   selection check, save request), the model operation itself excluded;
// - the time from an edit to its rows committed in the database through the
//   asynchronous save (snapshot, capture hop, writer queue, back on the GUI
//   thread), the 250 ms debounce excluded.
// Steps carry no coalescing key, so the undo scope fills to its 60 steps and
// every save rewrites a full scope row: the worst case of typing.
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "core/history/WritingEdit.h"
#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

struct Fixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<LibraryDisk> disk;
  std::unique_ptr<AppStore> store;
  ContentRef edited = ContentRef::thought(generatedThoughtID(0));
  int keystrokes = 0;

  Fixture() {
    Archive archive;
    archive.collection = generateLibrary(benchLibraryShape());
    archive.session.focused = edited;
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    disk = std::make_unique<LibraryDisk>();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{*disk, preferences, clock, delays, neighbours});
  }

  ~Fixture() {
    store.reset();
    QCoreApplication::processEvents();
  }

  // One keystroke in the middle block of the long thought, typing a character
  // and deleting it by turns so the paragraph keeps its length: the model
  // operation runs untimed; returns the GUI-thread time of the transaction.
  std::chrono::nanoseconds typeOneCharacter() {
    Collection library = store->archive().collection;
    std::vector<Block> blocks = content(library, edited);
    Block& block = blocks[blocks.size() / 2];
    if (keystrokes++ % 2 == 0)
      block.text.append(QChar(u'a' + (keystrokes / 2) % 26));
    else
      block.text.chop(1);
    std::optional<HistoryEntry> entry = updateExistingWriting(library, edited, std::move(blocks),
                                                              QStringLiteral("Edit text"), std::nullopt, clock.now());
    if (!entry) std::abort();

    const auto start = Steady::now();
    Archive next = store->archive();
    next.collection = std::move(library);
    store->noteKnownWritingChange();
    store->transactions().commit(std::move(next), *entry);
    return Steady::now() - start;
  }
};

Fixture& fixture() {
  return benchFixture<Fixture>();
}

void BM_EditTransaction(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    state.SetIterationTime(std::chrono::duration<double>(f.typeOneCharacter()).count());
    // Deliver the publication and retire old debounce timers, untimed.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_EditTransaction)->UseManualTime()->Unit(benchmark::kMicrosecond);

// CPU time of the calling thread.
std::chrono::nanoseconds threadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void BM_EditToCommittedRow(benchmark::State& state) {
  Fixture& f = fixture();
  std::chrono::nanoseconds guiSaveTime{0};
  for (auto _ : state) {
    const auto start = Steady::now();
    f.typeOneCharacter();
    const auto guiStart = threadTime();
    Pending<bool> saved = f.store->saving().flushAsync();
    while (!saved.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    guiSaveTime += threadTime() - guiStart;
    const auto elapsed = Steady::now() - start;
    if (!saved.result()) state.SkipWithError("the save failed");
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  // The GUI thread's share of a save (snapshot, continuations, merges).
  state.counters["guiThreadSaveMs"] = benchmark::Counter(std::chrono::duration<double, std::milli>(guiSaveTime).count(),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EditToCommittedRow)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

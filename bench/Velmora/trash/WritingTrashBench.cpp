// Writing in the Trash on the generated 10k-thought / 100k-block library,
// with thoughts trashed until the Trash page lists at least 1,000 rows:
// - gathering the Trash page's rows (budget 20 ms), its first screen of
//   rows alone (what a first opening waits for), and a redraw that reads the
//   page's cached rows (budget 0.1 ms);
// - the page's first opening, the GUI thread's part (the rows are gathered
//   on the session's worker);
// - the context labels of every live thought and saved workspace (30 ms);
// - deleting one trashed thought for good, GUI thread, confirmation and its
//   re-check included, the immediate write taken out (30 ms);
// - moving the 200-block first thought to the Trash, confirmation and
//   re-check included (5 ms).
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/TrashItems.h"
#include "Velmora/store/WritingTrash.h"
#include "Velmora/trash/TrashSession.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"

#include "bench/support/BenchLibrary.h"
#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

const ContextDateStyle kDates{QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("UTC")};

class Confirming final : public RemovalAlertPresenter {
public:
  void confirm(const RemovalAlert&, std::function<void(bool)> answered) override { answered(true); }
};

constexpr std::size_t kTrashRows = 1000;

// The generated library with thoughts (never the long first one) trashed
// until the Trash lists at least 1,000 rows; a small library trashes a tenth.
Collection libraryWithFullTrash() {
  Collection library = generateLibrary(benchLibraryShape());
  const int thoughts = benchLibraryShape().thoughts;
  const std::size_t wanted = std::getenv("VELMORA_BENCH_SMOKE") ? std::size_t(thoughts / 10) : kTrashRows;
  // A trashed thought takes the rows of its trashed blocks with it, so the
  // count is taken again until it is reached.
  int index = thoughts - 1;
  for (std::size_t rows = gatherTrashItems(library, kDates).size(); rows < wanted && index > 0;
       rows = gatherTrashItems(library, kDates).size()) {
    for (std::size_t added = 0; added < wanted - rows && index > 0; --index) {
      const QString id = generatedThoughtID(index);
      const Thought* thought = library.thoughts.find(id);
      if (!thought || thought->trashed) continue;
      Thought trashed = *thought;
      trashed.trashed = Timestamp{double(700000000 + index)};
      library.thoughts.set(id, std::move(trashed));
      ++added;
    }
  }
  return library;
}

struct Fixture : MarkedBenchStore {
  Confirming confirming;

  Fixture() {
    Archive archive;
    archive.collection = libraryWithFullTrash();
    archive.session = AppSession{std::nullopt, std::nullopt, false};
    open(std::move(archive));
  }
};
void BM_GatherTrashItems(benchmark::State& state) {
  const Collection& library = benchFixture<Fixture>().store->archive().collection;
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::vector<TrashItem> items = gatherTrashItems(library, kDates);
    rows = items.size();
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_GatherTrashItems)->Unit(benchmark::kMillisecond);

// The rows found and ordered, and the first screen's texts made: what a first
// opening of the page waits for before it shows rows.
void BM_GatherTrashFirstScreen(benchmark::State& state) {
  const Collection& library = benchFixture<Fixture>().store->archive().collection;
  for (auto _ : state) {
    const std::vector<TrashItem> items = TrashGathering(library, kDates).items(40);
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(BM_GatherTrashFirstScreen)->Unit(benchmark::kMillisecond);

// Waits until the session took rows from its worker more than `before` times.
void waitForGatherings(const TrashSession& session, int before) {
  while (session.gatherings() <= before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The Trash page opened for the first time: a new session made active, the
// GUI thread's part; its rows come from the worker (waited for, untimed).
void BM_TrashFirstOpening(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto start = Steady::now();
    auto session = std::make_unique<TrashSession>(*f.store, f.confirming, kDates);
    session->setActive(true);
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
    waitForGatherings(*session, 0);
    rows = session->items().size();
  }
  state.counters["rows"] = double(rows);
}
BENCHMARK(BM_TrashFirstOpening)->UseManualTime()->Unit(benchmark::kMillisecond);

// A redraw of the page reads the session's rows; with the library unchanged
// they come from its cache.
void BM_TrashPageRedraw(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  TrashSession session(*f.store, f.confirming, kDates);
  session.setActive(true);
  waitForGatherings(session, 0);
  const int gathered = session.gatherings();
  for (auto _ : state) benchmark::DoNotOptimize(session.items().data());
  if (session.gatherings() != gathered) state.SkipWithError("the rows were gathered again");
  state.counters["rows"] = double(session.items().size());
}
BENCHMARK(BM_TrashPageRedraw)->Unit(benchmark::kMicrosecond);

// A passage moved to the Trash while the Trash page is shown (another
// window's doing, or sync): the GUI thread's part, the store's operation and
// the turn that publishes the change included; the rows then come from
// wherever they are gathered (untimed).
void BM_TrashShownLibraryChange(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  TrashSession session(*f.store, f.confirming, kDates);
  session.setActive(true);
  // A live passage of a live thought (the generated library has some in the
  // Trash already).
  const Collection& library = f.store->archive().collection;
  std::optional<ContentRef> found;
  for (int index = 1; index < benchLibraryShape().thoughts && !found; ++index) {
    const Thought* holder = library.thoughts.find(generatedThoughtID(index));
    if (!holder || holder->trashed) continue;
    for (std::size_t i = 1; i < holder->blocks.size() && !found; ++i)
      if (isAvailable(library, ContentRef::block(holder->blocks[i]))) found = ContentRef::block(holder->blocks[i]);
  }
  if (!found) {
    state.SkipWithError("no passage to trash");
    return;
  }
  const ContentRef passage = *found;
  const auto gathered = [&](int before) { waitForGatherings(session, before); };
  gathered(0);
  for (auto _ : state) {
    f.clock.advance(2);
    int before = session.gatherings();
    const auto start = Steady::now();
    trashWriting(*f.store, passage);
    if (isAvailable(f.store->archive().collection, passage)) {
      state.SkipWithError("not trashed");
      break;
    }
    QCoreApplication::processEvents();
    const auto elapsed = Steady::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    gathered(before);
    // Back for the next round (untimed): a restore, since an undo may bring
    // back the revision whose rows are already gathered.
    f.clock.advance(2);
    before = session.gatherings();
    if (!restoreWriting(*f.store, passage)) {
      state.SkipWithError("not restored");
      break;
    }
    gathered(before);
  }
  state.counters["rows"] = double(session.items().size());
}
BENCHMARK(BM_TrashShownLibraryChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DestinationContexts(benchmark::State& state) {
  const Collection& library = benchFixture<Fixture>().store->archive().collection;
  std::size_t labelled = 0;
  for (auto _ : state) {
    const DestinationContexts contexts = DestinationContexts::build(library, false, kDates);
    labelled = std::size_t(contexts.thoughts.size());
    benchmark::DoNotOptimize(&contexts);
  }
  state.counters["labelled"] = double(labelled);
}
BENCHMARK(BM_DestinationContexts)->Unit(benchmark::kMillisecond);

void BM_PermanentlyDeleteThought(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  std::chrono::nanoseconds flushes{0};
  int index = 1;
  for (auto _ : state) {
    // A live thought with blocks, trashed first (untimed).
    QString id;
    for (; index < benchLibraryShape().thoughts && id.isEmpty(); ++index) {
      const Thought* thought = f.store->archive().collection.thoughts.find(generatedThoughtID(index));
      if (thought && !thought->trashed && thought->blocks.size() > 3) id = thought->id;
    }
    if (id.isEmpty()) {
      state.SkipWithError("ran out of thoughts");
      break;
    }
    state.PauseTiming();
    f.clock.advance(1);
    trashWriting(*f.store, ContentRef::thought(id));
    QCoreApplication::processEvents();
    state.ResumeTiming();

    const auto start = Steady::now();
    requestPermanentlyDeleteWriting(*f.store, f.confirming, ContentRef::thought(id));
    const auto end = Steady::now();
    if (f.store->archive().collection.thoughts.contains(id)) state.SkipWithError("not deleted");
    const auto flush = f.marks.written - f.marks.snapshot;
    flushes += flush;
    state.SetIterationTime(std::chrono::duration<double>(end - start - flush).count());
  }
  state.counters["flushMs"] = benchmark::Counter(std::chrono::duration<double, std::milli>(flushes).count(),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PermanentlyDeleteThought)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TrashLongThought(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  const ContentRef thought = ContentRef::thought(generatedThoughtID(0));
  for (auto _ : state) {
    f.clock.advance(2);
    const auto start = Steady::now();
    requestTrashWriting(*f.store, f.confirming, thought);
    const auto elapsed = Steady::now() - start;
    if (isAvailable(f.store->archive().collection, thought)) state.SkipWithError("not trashed");
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    // Undone for the next round (untimed).
    f.clock.advance(2);
    f.store->transactions().undo();
    if (!isAvailable(f.store->archive().collection, thought)) state.SkipWithError("undo did not restore it");
    QCoreApplication::processEvents();
  }
  state.counters["blocks"] = double(f.store->archive().collection.thoughts.find(thought.rawID)->blocks.size());
}
BENCHMARK(BM_TrashLongThought)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

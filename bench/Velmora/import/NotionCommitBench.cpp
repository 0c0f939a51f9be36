// Committing a 5,000-page import (NotionPlanGenerator.h) into the store on
// the generated 10k-thought / 100k-block library, kept as a library
// database: from the call until the store holds the pages, with the merge,
// the capture and the batch move on the work queue, "Before import.json"
// and the library rows on the writer queue. Budgets: < 2 s in all, < 50 ms
// of it on the GUI thread (its CPU time while the event loop waits). The
// safety copy and the row write are reported apart (from the commit's own
// step notes). Each iteration is the first import into a freshly opened
// library (opening it is not timed).
// With VELMORA_BENCH_SMOKE set the plan is a fiftieth of its size.
#include "Velmora/import/NotionImportCommit.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/NotionPlanGenerator.h"
#include "core/import/ImportFiles.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

int scaled(int count) {
  return std::getenv("VELMORA_BENCH_SMOKE") ? std::max(1, count / 50) : count;
}

std::chrono::nanoseconds threadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Fixture {
  QTemporaryDir dir;
  QTemporaryDir staging;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  SystemClock clock;
  QtDelayedCalls delays;
  velmora::testing::QuietNeighbours neighbours;
  std::unique_ptr<LibraryDisk> disk;
  std::unique_ptr<AppStore> store;
  TaskQueue work;
  int seed = 100;

  Fixture() {
    Archive archive;
    archive.collection = benchLibrary();
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    disk = std::make_unique<LibraryDisk>();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{*disk, preferences, clock, delays, neighbours});
  }

  ~Fixture() {
    store.reset();
    QCoreApplication::processEvents();
  }

  NotionImportPlan nextPlan() {
    ++seed;
    testplan::PlanShape shape;
    shape.pages = scaled(5000);
    shape.seed = seed;
    shape.batchID = QStringLiteral("0E984725-C51C-4BF4-9960-%1").arg(seed, 12, 10, QLatin1Char('0'));
    shape.folder = QDir(staging.path()).filePath(QString::number(seed));
    NotionImportPlan plan = testplan::generatePlan(shape);
    if (!ImportFiles::makeFolders(plan.folder + QStringLiteral("/files"), 0700)) std::abort();
    return plan;
  }
};

// A fresh store on the generated library: every commit measured is the
// library's first import.
Fixture& freshFixture() {
  sharedBenchFixture<Fixture>().reset();
  sharedBenchFixture<Fixture>() = std::make_unique<Fixture>();
  return *sharedBenchFixture<Fixture>();
}

double ms(std::chrono::nanoseconds duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void BM_CommitImport5000Pages(benchmark::State& state) {
  std::chrono::nanoseconds gui{0}, merge{0}, keep{0}, safetyCopy{0}, rows{0}, install{0};
  for (auto _ : state) {
    state.PauseTiming();
    Fixture& f = freshFixture();
    NotionImportPlan plan = f.nextPlan();
    QSet<QString> selected;
    for (const NotionImportPage& page : plan.pages) selected.insert(page.id);
    // The moments the commit passes, noted on whichever thread they happen.
    std::array<std::atomic<Steady::rep>, 5> at{};
    auto note = [&at](NotionCommitStep step) {
      at[static_cast<std::size_t>(step)] = Steady::now().time_since_epoch().count();
    };
    state.ResumeTiming();

    const auto start = Steady::now();
    const auto guiStart = threadTime();
    Pending<NotionCommitOutcome> done =
        importNotion(*f.store, NotionImportWork{*f.disk, f.work, note}, std::move(plan), std::move(selected));
    while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gui += threadTime() - guiStart;
    if (!done.result()) state.SkipWithError(done.result().error().description().toStdString().c_str());

    auto moment = [&](NotionCommitStep step) {
      return Steady::time_point(Steady::duration(at[static_cast<std::size_t>(step)].load()));
    };
    merge += moment(NotionCommitStep::merged) - start;
    keep += moment(NotionCommitStep::kept) - moment(NotionCommitStep::merged);
    safetyCopy += moment(NotionCommitStep::safetyCopyWritten) - moment(NotionCommitStep::kept);
    rows += moment(NotionCommitStep::libraryWritten) - moment(NotionCommitStep::safetyCopyWritten);
    install += moment(NotionCommitStep::installed) - moment(NotionCommitStep::libraryWritten);
  }
  auto average = [&](std::chrono::nanoseconds total) {
    return benchmark::Counter(ms(total), benchmark::Counter::kAvgIterations);
  };
  state.counters["guiThreadMs"] = average(gui);
  state.counters["mergeMs"] = average(merge);
  state.counters["captureAndMoveMs"] = average(keep);
  state.counters["safetyCopyMs"] = average(safetyCopy);
  state.counters["rowWriteMs"] = average(rows);
  state.counters["installMs"] = average(install);
}
BENCHMARK(BM_CommitImport5000Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QCoreApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

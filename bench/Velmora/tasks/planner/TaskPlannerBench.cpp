// One keystroke in the task planner's date field, the form brought in line
// with the state (budget 1 ms), over a store of the generated library.
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace velmora;

namespace {

// Member order matters: the store is opened on the disk, preferences, clock, delays and
// neighbours, and the form on the store. Destruction runs in reverse, so the form goes first, then
// the store, then what they use.
struct Fixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp::fromUnixSeconds(1760522400.0)};
  ManualDelayedCalls delays{&clock};
  velmora::testing::QuietNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<TaskPlannerForm> form;

  Fixture() {
    Archive archive;
    archive.collection = benchLibrary();
    QString task;
    archive.collection.blocks.forEach([&](const QString& id, const Block& block) {
      // Keeps the first to-do the walk meets; later ones fail the isEmpty test.
      if (task.isEmpty() && block.kind == BlockKind::todo) task = id;
    });
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
    form = std::make_unique<TaskPlannerForm>(
        *store, std::vector<QString>{task},
        DateEnvironment{&clock, QStringLiteral("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))}, Appearance::light,
        640);
    form->show();
  }
};

void BM_PlannerKeystroke(benchmark::State& state) {
  Fixture& fixture = benchFixture<Fixture>();
  const QString typed = QStringLiteral("tomorrow");
  qsizetype at = 0;
  for (auto _ : state) {
    // Runs from 1 to 8 and wraps, since 8 % 8 + 1 = 1: "t", "to", up to "tomorrow", then "t"
    // again. The field is never given an empty text.
    at = at % typed.size() + 1;
    fixture.form->state().typeDate(typed.left(at));
    benchmark::DoNotOptimize(fixture.form->idealHeight());
  }
}
BENCHMARK(BM_PlannerKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  // The shared fixture owns a widget, and Qt widgets must not outlive the QApplication, so it is
  // dropped through this callback and not left to static destruction.
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

// The sidebar on the generated 100k-block library (a small one in a smoke
// run): working its sections out again after a store publication that
// changed a paragraph of the long thought (what typing publishes), with the
// rows left as they are.
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/library/views/LibrarySidebar.h"
#include "Velmora/store/Preferences.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace velmora;

namespace {

struct SidebarStore {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  velmora::testing::QuietNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<LibrarySidebar> sidebar;

  SidebarStore() {
    Archive archive;
    archive.collection = benchLibrary();
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    archive.session.focused = ContentRef::thought(benchLongThought().id);
    store = openBenchStore(dir.path(), archive, StoreEnvironment{disk, preferences, clock, delays, neighbours});
    sidebar = std::make_unique<LibrarySidebar>(*store, Appearance::light);
    sidebar->resize(256, 900);
  }
  ~SidebarStore() {
    sidebar.reset();
    store.reset();
    QCoreApplication::processEvents();
  }
};

void BM_SidebarRefreshAfterPublication(benchmark::State& state) {
  SidebarStore& fixture = benchFixture<SidebarStore>();
  const QString blockID = benchLongThought().blocks[10];
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Archive typed = fixture.store->archive();
    Block block = *typed.collection.blocks.find(blockID);
    block.text += QString::number(++n % 10);
    typed.collection.blocks.set(blockID, block);
    fixture.store->noteKnownWritingChange();
    fixture.store->setArchive(typed);
    state.ResumeTiming();
    fixture.sidebar->follow();
  }
  state.counters["sections"] = double(fixture.sidebar->sections().size());
}
BENCHMARK(BM_SidebarRefreshAfterPublication)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<SidebarStore>().reset(); });
}

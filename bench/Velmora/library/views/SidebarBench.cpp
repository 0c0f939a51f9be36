// The sidebar on the generated 100k-block library (a small one in a smoke
// run; VELMORA_BENCH_BLOCKS sets another size): working its sections out
// again after a store publication
// - that changed a paragraph of the long thought (what typing publishes),
//   with the rows left as they are;
// - that renamed a listed thought (two titles no other thought has, in
//   turn);
// - that moved a card of a saved workspace;
// and another thought brought to the head of the recent ones (two in turn,
// /0 with titles no other thought has, /1 with titles others share), the
// interface's change with the sidebar following it.
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/library/views/LibrarySidebar.h"
#include "Velmora/store/DestinationContexts.h"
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

const SidebarSectionContent& thoughtRows(const LibrarySidebar& sidebar) {
  for (const SidebarSectionContent& section : sidebar.sections())
    if (section.id == u"thoughts") return section;
  std::abort();
}

void BM_SidebarRefreshAfterRenamingAListedThought(benchmark::State& state) {
  SidebarStore& fixture = benchFixture<SidebarStore>();
  fixture.sidebar->follow();
  const QString id = thoughtRows(*fixture.sidebar).items.back().id;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Archive renamed = fixture.store->archive();
    Thought thought = *renamed.collection.thoughts.find(id);
    thought.title = QStringLiteral("A title of its own %1").arg(++n % 2);
    thought.titleIsUserChosen = true;
    renamed.collection.thoughts.set(id, thought);
    fixture.store->setArchive(renamed);
    state.ResumeTiming();
    fixture.sidebar->follow();
  }
}
BENCHMARK(BM_SidebarRefreshAfterRenamingAListedThought)->Unit(benchmark::kMicrosecond);

void BM_SidebarRefreshAfterMovingACard(benchmark::State& state) {
  SidebarStore& fixture = benchFixture<SidebarStore>();
  fixture.sidebar->follow();
  std::optional<QString> workspaceID;
  fixture.store->archive().collection.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    if (!workspaceID && workspace.saved && !workspace.trashed && !workspace.cards.empty()) workspaceID = id;
  });
  if (!workspaceID) {
    state.SkipWithError("no saved workspace with cards");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Archive moved = fixture.store->archive();
    Workspace workspace = *moved.collection.workspaces.find(*workspaceID);
    workspace.cards.front().x += (++n % 2) ? 10 : -10;
    moved.collection.workspaces.set(*workspaceID, workspace);
    fixture.store->setArchive(moved);
    state.ResumeTiming();
    fixture.sidebar->follow();
  }
}
BENCHMARK(BM_SidebarRefreshAfterMovingACard)->Unit(benchmark::kMicrosecond);

// Two live thoughts not listed whose title keys no other thought has (or,
// `shared`, that others have too).
std::vector<QString> unlistedThoughts(const SidebarStore& fixture, bool shared) {
  const Collection& library = fixture.store->archive().collection;
  QHash<QString, int> keys;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (!thought.trashed) ++keys[DestinationContexts::key(thought.title)];
  });
  QSet<QString> listed;
  for (const SidebarItem& item : thoughtRows(*fixture.sidebar).items) listed.insert(item.id);
  std::vector<QString> found;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    const QString key = DestinationContexts::key(thought.title);
    if (found.size() < 2 && !thought.trashed && !key.isEmpty() && !listed.contains(id) && (keys[key] > 1) == shared)
      found.push_back(id);
  });
  return found;
}

void BM_SidebarRefreshAfterOpeningAnotherThought(benchmark::State& state) {
  SidebarStore& fixture = benchFixture<SidebarStore>();
  fixture.store->updateInterface([](InterfaceState& ui) { ui.sidebarHistory.thoughts.clear(); });
  fixture.sidebar->follow();
  const std::vector<QString> opened = unlistedThoughts(fixture, state.range(0) == 1);
  // A smoke run's small library may have no two such thoughts.
  if (opened.size() < 2) {
    state.SkipWithError("fewer than two such thoughts");
    return;
  }
  int n = 0;
  // The sidebar follows the interface's change at once.
  for (auto _ : state)
    fixture.store->updateInterface(
        [&](InterfaceState& ui) { ui.sidebarHistory.thoughts = {opened[std::size_t(++n % 2)]}; });
  fixture.store->updateInterface([](InterfaceState& ui) { ui.sidebarHistory.thoughts.clear(); });
}
BENCHMARK(BM_SidebarRefreshAfterOpeningAnotherThought)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<SidebarStore>().reset(); });
}

// Validating the main menu on the generated 10k-thought / 100k-block
// library with the long first thought focused (it runs on every focus
// change, store change and chorded key press while typing; budget 0.2 ms):
// - the snapshot of the state and every rule of the application's own items;
// - the whole pass of the menu bar, its actions' enabling and titles
//   included.
#include "Velmora/shell/MainMenu.h"
#include "Velmora/shell/MenuCommands.h"
#include "Velmora/shell/MenuTable.h"
#include "Velmora/shell/MenuValidation.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/NavigationHistory.h"
#include "bench/support/BenchMain.h"
#include "bench/support/SharedFixture.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "core/storage/LibraryDisk.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

// Measures menu validation twice over one fixture: the rules alone, run on a snapshot, and the
// complete MainMenu pass. BenchHost stands in for the application: it answers the menu's questions
// from plain pointers and a history that Fixture fills in, and its actions do nothing. Fixture
// opens a store on the generated library, wires the host to it, and then builds the menu on that
// host.
class BenchHost final : public MenuHost {
public:
  AppStore* store() const override { return store_; }
  QMainWindow* window() const override { return window_; }
  const NavigationHistory* navigation() const override { return &history_; }
  AppUpdates* updates() const override { return nullptr; }
  void bringForward() override {}
  void openSettings(std::optional<SettingsPage>) override {}
  void showSearch() override {}
  void newThought() override {}
  void traverse(bool) override {}
  void explore(const ContentRef&) override {}
  void requestTrashWorkspace(const QString&) override {}
  void requestTrashWriting(const ContentRef&) override {}
  void quit() override {}

  AppStore* store_ = nullptr;
  QMainWindow* window_ = nullptr;
  NavigationHistory history_;
};

// Members are destroyed in reverse order, so the menu goes before its host, and the store before
// the disk, clock and other services it was created with. The folder is declared first because the
// preferences file lies in it.
struct Fixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  velmora::testing::QuietNeighbours neighbours;
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  QMainWindow window;
  BenchHost host;
  std::unique_ptr<MainMenu> menu;

  Fixture() {
    LibraryOpening opening;
    opening.file = dir.filePath(QStringLiteral("collection.sqlite"));
    opening.existed = true;
    // The collection is handed over in memory; this code never writes it to the file named above.
    opening.archive.collection = benchLibrary();
    opening.archive.session.focused = ContentRef::thought(benchLongThought().id);
    store = AppStore::create(StoreEnvironment{disk, preferences, clock, delays, neighbours}, std::move(opening));
    // Stops the run, so no figures are reported for a store that opened read-only.
    if (store->readOnly()) std::abort();
    // The host's pointers own nothing and must be set before the menu is built on it.
    host.store_ = store.get();
    host.window_ = &window;
    // A few places to go back to.
    int recorded = 0;
    for (const auto& [id, thought] : store->archive().collection.thoughts) {
      // The count rises before the test, so thoughts 1 to 20 are recorded and the 21st ends the
      // loop.
      if (++recorded > 20) break;
      NavigationLocation place;
      place.session.focused = ContentRef::thought(id);
      host.history_.record(place);
    }
    menu = std::make_unique<MainMenu>(host);
    menu->rebuild();
    menu->observe(*store);
  }
};

// Collects the commands before timing starts, keeping table entries that hold an item and are
// aimed at the delegate; entries with another target are left to the menu bar benchmark.
void BM_ValidateEveryOwnItem(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  std::vector<MenuCommand> commands;
  for (const MenuSpec& menu : mainMenuTable(true))
    for (const MenuItemSpec& item : menu.items)
      if (item.item && item.target == MenuTarget::delegate) commands.push_back(item.command);
  const MenuSources sources{f.store.get(), &f.host.history_, nullptr, nullptr};
  int enabled = 0;
  for (auto _ : state) {
    // One snapshot serves all the commands of a pass, so its cost counts once per iteration, not
    // once per item.
    const MenuState snapshot = menuState(sources);
    // Summing the flags gives each result a use, so the calls cannot be optimized away.
    for (MenuCommand command : commands) enabled += validateMenuItem(command, snapshot).enabled;
    benchmark::DoNotOptimize(enabled);
  }
  state.counters["items"] = double(commands.size());
  state.counters["blocks"] = double(benchLongThought().blocks.size());
  // Takes a fresh snapshot outside the timing to report whether the focused thought had an
  // outline, as 1 or 0.
  state.counters["outline"] = menuState(sources).focusedHasOutline ? 1 : 0;
}
BENCHMARK(BM_ValidateEveryOwnItem)->Unit(benchmark::kMicrosecond);

void BM_MenuBarValidation(benchmark::State& state) {
  Fixture& f = benchFixture<Fixture>();
  for (auto _ : state) f.menu->validate();
}
BENCHMARK(BM_MenuBarValidation)->Unit(benchmark::kMicrosecond);

} // namespace

// The fixture holds a QMainWindow, so it is released through this callback while the QApplication
// is there to serve it.
int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

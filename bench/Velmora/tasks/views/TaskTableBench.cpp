// The tasks screen over a store of the generated 100k-block library with its
// to-dos raised to 10,000, on the All page, offscreen at 1000 × 800
// (budgets in parentheses):
// - first show: the screen made and shown over rows already prepared (100 ms);
// - the rows arriving: the prepared rows handed to the session while the
//   screen shows none, to the table showing them (100 ms);
// - completing one row in view, the store's step to the repainted table (2 ms);
// - one scroll frame: 300 px further and the view repainted (4 ms);
// - the Down key moving the selection, the list state stored (1 ms);
// - a filter keystroke, a tab change and a sort change, each until the table
//   shows the new page and is repainted (100 ms), with the GUI thread's CPU
//   time in a counter (50 ms).
#include "Velmora/controls/PageChrome.h"
#include "Velmora/store/TaskOperations.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/TaskTable.h"
#include "Velmora/tasks/views/TasksScreen.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/BenchStore.h"
#include "bench/support/SharedFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <chrono>
#include <ctime>

using namespace velmora;

namespace {

constexpr int kTasks = 10000;

DateEnvironment benchDates(const Clock& clock) {
  return DateEnvironment{&clock, QStringLiteral("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))};
}

class TaskBenchNeighbours final : public velmora::testing::QuietNeighbours {
public:
  TaskBenchNeighbours(const Clock& clock, DelayedCalls& delays) : clock_(clock), delays_(delays) {}
  std::unique_ptr<TaskListSeam> makeTaskListSession() override {
    return std::make_unique<TaskListSession>(benchDates(clock_), delays_);
  }

private:
  const Clock& clock_;
  DelayedCalls& delays_;
};

// Paragraphs become to-dos, in the library's own order, until 10,000 count.
Archive taskArchive() {
  Archive archive;
  archive.collection = benchLibrary();
  int todos = 0;
  archive.collection.blocks.forEach(
      [&](const QString&, const Block& block) { todos += block.kind == BlockKind::todo; });
  std::vector<Block> changed;
  archive.collection.blocks.forEach([&](const QString&, const Block& block) {
    if (todos >= kTasks || block.kind != BlockKind::paragraph || block.text.trimmed().isEmpty()) return;
    Block todo = block;
    todo.kind = BlockKind::todo;
    todo.task = TaskPlanning::make(false, Timestamp{double(todos)});
    if (todos % 3 == 0) todo.task->planned = TaskDay{2025, 10, 10 + todos % 15};
    if (todos % 7 == 0) todo.task->due = TaskDay{2025, 10, 12 + todos % 9};
    changed.push_back(std::move(todo));
    ++todos;
  });
  for (Block& block : changed) archive.collection.blocks.set(block.id, std::move(block));
  return archive;
}

struct Fixture {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp::fromUnixSeconds(1760522400.0)};
  ManualDelayedCalls delays{&clock};
  TaskBenchNeighbours neighbours{clock, delays};
  LibraryDisk disk;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<QWidget> window;
  TasksScreen* screen = nullptr;

  Fixture() {
    store = openBenchStore(dir.path(), taskArchive(), StoreEnvironment{disk, preferences, clock, delays, neighbours});
    store->updateInterface([](InterfaceState& ui) { ui.browsingTasks = true; });
    list().setPage(TaskListPage::all);
    show();
    while (list().preparedRevision() != store->revisions().collection)
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
  }
  TaskListSession& list() { return static_cast<TaskListSession&>(store->taskSession()); }
  void show() {
    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    screen = new TasksScreen(*store, list(), Appearance::light, {}, {}, window.get());
    screen->resize(window->size());
    window->show();
    QApplication::processEvents();
  }
};

void BM_TaskTableFirstShow(benchmark::State& state) {
  Fixture& fixture = benchFixture<Fixture>();
  for (auto _ : state) {
    state.PauseTiming();
    fixture.window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
    fixture.show();
    TaskTable* table = fixture.screen->table();
    if (!table || table->rowCount() < kTasks / 2) state.SkipWithError("the rows did not show");
    state.counters["rows"] = table ? double(table->rowCount()) : 0;
    state.counters["measured"] = table ? double(table->layoutsBuilt()) : 0;
  }
}
BENCHMARK(BM_TaskTableFirstShow)->Unit(benchmark::kMillisecond);

// The GUI thread's part once the row worker answers (opening the screen the
// first time): the session takes the rows and the page the worker made, and
// the table shows them.
void BM_TaskTableRowsArrive(benchmark::State& state) {
  Fixture& fixture = benchFixture<Fixture>();
  const std::vector<TaskRecord> prepared = fixture.list().records();
  const std::int64_t revision = fixture.store->revisions().collection;
  for (auto _ : state) {
    state.PauseTiming();
    fixture.window.reset();
    // No rows, yet current: the screen asks the worker for none.
    fixture.list().accept(std::vector<TaskRecord>{}, revision);
    fixture.show();
    // What the worker hands over.
    TaskRowSet rows = TaskRowSet::make(prepared);
    const Timestamp now = fixture.clock.now();
    PreparedTaskPage page{fixture.list().pageQuery(), taskPageMinute(now), {}};
    page.rows = taskPage(rows, page.query, now, fixture.list().dates());
    page.positions = taskPositions(page.rows);
    state.ResumeTiming();
    fixture.list().accept(std::move(rows), revision, std::move(page));
    QApplication::processEvents();
    TaskTable* table = fixture.screen->table();
    if (!table || table->rowCount() < kTasks / 2) state.SkipWithError("the rows did not show");
    state.counters["rows"] = table ? double(table->rowCount()) : 0;
    state.counters["measured"] = table ? double(table->layoutsBuilt()) : 0;
  }
}
BENCHMARK(BM_TaskTableRowsArrive)->Unit(benchmark::kMillisecond);

void BM_TaskTableCompleteOneRow(benchmark::State& state) {
  Fixture& fixture = benchFixture<Fixture>();
  TaskTable* table = fixture.screen->table();
  const int row = table->rowCount() / 2;
  const QString id = table->items()[static_cast<std::size_t>(row)].id();
  table->scrollToRow(id);
  const int built = table->layoutsBuilt();
  int steps = 0;
  for (auto _ : state) {
    toggleTask(*fixture.store, id);
    QApplication::processEvents();
    table->viewport()->repaint();
    ++steps;
  }
  state.counters["remeasured"] = double(table->layoutsBuilt() - built) / std::max(steps, 1);
  if (table != fixture.screen->table() || table->visibleAnchor()->first != id)
    state.SkipWithError("the table was rebuilt or moved");
}
BENCHMARK(BM_TaskTableCompleteOneRow)->Unit(benchmark::kMillisecond);

void BM_TaskTableScrollFrame(benchmark::State& state) {
  Fixture& fixture = benchFixture<Fixture>();
  TaskTable* table = fixture.screen->table();
  QScrollBar* bar = table->verticalScrollBar();
  bar->setValue(0);
  for (auto _ : state) {
    bar->setValue(bar->value() + 300 > bar->maximum() ? 0 : bar->value() + 300);
    table->viewport()->repaint();
  }
}
BENCHMARK(BM_TaskTableScrollFrame)->Unit(benchmark::kMillisecond);

void BM_TaskListDownKey(benchmark::State& state) {
  Fixture& fixture = benchFixture<Fixture>();
  QWidget* keys = fixture.screen->keyView();
  QApplication::setActiveWindow(fixture.window.get());
  keys->setFocus();
  QApplication::processEvents();
  int moves = 0;
  for (auto _ : state) {
    // Down to the 50th row, then back to the top with Escape.
    QKeyEvent press(QEvent::KeyPress, moves++ % 50 == 49 ? Qt::Key_Escape : Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(keys, &press);
  }
  if (fixture.list().state().selected.size() > 1) state.SkipWithError("the selection grew");
}
BENCHMARK(BM_TaskListDownKey)->Unit(benchmark::kMicrosecond);

double guiThreadMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The page the list asks for is shown (made on the row worker, it comes on
// a later turn).
bool pageShown(Fixture& fixture) {
  TaskListSession& list = fixture.list();
  list.visible();
  return !list.pageUnderWay() && list.shownQuery() == list.pageQuery();
}

// One action on the list each iteration, timed until the table shows its page
// and is repainted; `gui_ms` is the GUI thread's CPU time in it.
template <class Action>
void measureListAction(benchmark::State& state, Action action) {
  Fixture& fixture = benchFixture<Fixture>();
  QApplication::processEvents();
  double cpu = 0;
  int steps = 0;
  for (auto _ : state) {
    const double cpuBefore = guiThreadMs();
    const auto start = std::chrono::steady_clock::now();
    action(fixture, steps);
    QApplication::processEvents();
    // Sleeps until the worker's answer is posted: waiting costs the GUI thread nothing.
    while (!pageShown(fixture)) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (TaskTable* table = fixture.screen->table()) table->viewport()->repaint();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cpu += guiThreadMs() - cpuBefore;
    ++steps;
    TaskTable* table = fixture.screen->table();
    state.counters["rows"] = table ? double(table->rowCount()) : 0;
  }
  state.counters["gui_ms"] = cpu / std::max(steps, 1);
}

// Typing "t", "ta", then deleting back to "t" and nothing, over and over.
void BM_TaskScreenFilterKeystroke(benchmark::State& state) {
  measureListAction(state, [](Fixture& fixture, int step) {
    static const QString texts[] = {QStringLiteral("t"), QStringLiteral("ta"), QStringLiteral("t"), QString()};
    fixture.screen->filterField()->setText(texts[step % 4]);
  });
  benchFixture<Fixture>().list().setQuery(QString());
}
BENCHMARK(BM_TaskScreenFilterKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// All, Today, Completed, All: the tabs clicked in turn.
void BM_TaskScreenTabChange(benchmark::State& state) {
  measureListAction(state, [](Fixture& fixture, int step) {
    static const TaskListPage pages[] = {TaskListPage::today, TaskListPage::completed, TaskListPage::all};
    fixture.list().setPage(pages[step % 3]);
  });
  benchFixture<Fixture>().list().setPage(TaskListPage::all);
}
BENCHMARK(BM_TaskScreenTabChange)->UseManualTime()->Unit(benchmark::kMillisecond);

// On All, the sort menu's two choices in turn.
void BM_TaskScreenSortChange(benchmark::State& state) {
  measureListAction(state, [](Fixture& fixture, int step) {
    fixture.list().setSort(step % 2 == 0 ? TaskListSort::recentlyAdded : TaskListSort::dueDate);
  });
  benchFixture<Fixture>().list().setSort(TaskListSort::dueDate);
}
BENCHMARK(BM_TaskScreenSortChange)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<Fixture>().reset(); });
}

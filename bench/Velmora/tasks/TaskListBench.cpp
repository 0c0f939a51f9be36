// The task list on the generated 100k-block library with its to-dos raised
// to 10,000 (budgets in parentheses):
// - the catalogue and the All page's order, as the row worker runs them (50 ms);
// - one filter keystroke: filtering and ordering every row on the GUI thread (3 ms);
// - completing one row: patching the prepared rows through applyMetadataChange (0.5 ms).
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/TaskOrdering.h"

#include "bench/support/BenchLibrary.h"
#include "core/history/EntryComputation.h"
#include "core/tasks/TaskCatalog.h"
#include "core/tasks/TaskEdits.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int kTasks = 10000;

// Paragraphs become to-dos, in the library's own order, until 10,000 count.
const Collection& taskLibrary() {
  // Built on the first call and kept for the whole run, so the three benchmarks share one library;
  // each calls this before its timed loop, which keeps the build out of the figures.
  static const Collection library = [] {
    Collection raised = benchLibrary();
    int todos = 0;
    raised.blocks.forEach([&](const QString&, const Block& block) { todos += block.kind == BlockKind::todo; });
    std::vector<Block> changed;
    raised.blocks.forEach([&](const QString&, const Block& block) {
      // Once the count is reached, the walk goes on but skips the remaining blocks. Blank
      // paragraphs never become to-dos.
      if (todos >= kTasks || block.kind != BlockKind::paragraph || block.text.trimmed().isEmpty()) return;
      Block todo = block;
      todo.kind = BlockKind::todo;
      todo.task = TaskPlanning::make(false, Timestamp{double(todos)});
      // The running count picks the dates, so each run gets the same mix. At 21 a task gets both:
      // planned on 10 + 21 % 15 = 16 October and due on 12 + 21 % 9 = 15 October. At 22 it gets
      // neither.
      if (todos % 3 == 0) todo.task->planned = TaskDay{2025, 10, 10 + todos % 15};
      if (todos % 7 == 0) todo.task->due = TaskDay{2025, 10, 12 + todos % 9};
      changed.push_back(std::move(todo));
      ++todos;
    });
    // Applied only after the walk, so the block map is not changed while forEach is going through
    // it.
    for (Block& block : changed) raised.blocks.set(block.id, std::move(block));
    return raised;
  }();
  return library;
}

const ManualClock& benchClock() {
  // 15 October 2025, 10:00 UTC, which is noon in Berlin, so the dates given above fall on both
  // sides of today. The clock is static because benchDates hands out its address.
  static const ManualClock clock(Timestamp::fromUnixSeconds(1760522400.0));
  return clock;
}

DateEnvironment benchDates() {
  return DateEnvironment{&benchClock(), QStringLiteral("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))};
}

void BM_TaskCatalogAndOrder(benchmark::State& state) {
  const Collection& library = taskLibrary();
  for (auto _ : state) {
    // Made anew each iteration because the sort consumes the rows, so the time covers both steps.
    std::vector<TaskRecord> rows = TaskCatalog::records(library);
    state.counters["rows"] = double(rows.size());
    rows = TaskOrdering::sorted(std::move(rows), TaskListPage::all, TaskListSort::dueDate, benchClock().now(),
                                benchDates());
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_TaskCatalogAndOrder)->Unit(benchmark::kMillisecond);

void BM_TaskFilterKeystroke(benchmark::State& state) {
  ManualDelayedCalls delays;
  TaskListSession session(benchDates(), delays);
  session.accept(TaskCatalog::records(taskLibrary()), 1);
  session.setPage(TaskListPage::all);
  bool longer = false;
  for (auto _ : state) {
    // The two texts alternate, so each iteration sets a query that differs from the one before.
    session.setQuery(longer ? QStringLiteral("the pl") : QStringLiteral("the p"));
    longer = !longer;
    const std::vector<TaskRecord>& shown = session.visible();
    benchmark::DoNotOptimize(shown.data());
    state.counters["shown"] = double(shown.size());
  }
}
BENCHMARK(BM_TaskFilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_TaskCompleteOneRow(benchmark::State& state) {
  ManualDelayedCalls delays;
  TaskListSession session(benchDates(), delays);
  const Collection& open = taskLibrary();
  std::vector<TaskRecord> rows = TaskCatalog::records(open);
  // Taken before the rows are moved into the session on the next line.
  const QString id = rows[rows.size() / 2].id();
  session.accept(std::move(rows), 0);
  Collection done = open;
  // Both edits are made ahead on copies, so the loop times only the patching and the shared
  // library keeps its open task.
  const HistoryEntry complete = setTaskCompletion(done, {id}, true, Timestamp{5});
  Collection reopened = done;
  const HistoryEntry reopen = setTaskCompletion(reopened, {id}, false, Timestamp{6});
  std::int64_t revision = 0;
  for (auto _ : state) {
    // Even revisions complete the row and odd ones reopen it: 0 to 1 passes done, 1 to 2 passes
    // reopened. Each change therefore starts from the state the last one left.
    const bool completing = revision % 2 == 0;
    session.applyMetadataChange(completing ? complete : reopen, completing ? done : reopened, revision, revision + 1);
    ++revision;
  }
  // The rows were accepted at revision 0, so after n patches the session must stand at n;
  // otherwise the timing did not measure patching.
  if (session.preparedRevision() != revision) state.SkipWithError("the rows were not patched");
}
BENCHMARK(BM_TaskCompleteOneRow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

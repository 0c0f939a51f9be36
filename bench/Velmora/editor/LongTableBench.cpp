// A table of 1,500 rows of three columns in the live editor, offscreen, with
// a real store over a library file:
// - a row inserted above its first row, and one deleted there (every later
//   row moves), command to persisted step, on the GUI thread;
// - a column deleted at its left (one inserted would take the thought past
//   the 5,000 cells it shows at once, and is refused);
// - the thought holding it opened: the editor made and shown, until it
//   settles.
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchMain.h"

#include "Velmora/editor/TableCommands.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kRows = 1500;

Collection libraryWithALongTable(ContentRef& thought) {
  Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString());
  for (int row = 0; row < kRows; ++row)
    table.cells.push_back(
        {QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QStringLiteral("r%1c2").arg(row)});
  Collection library;
  thought = addThought(library, QStringLiteral("Long table"),
                       {Block::make(QStringLiteral("A"), BlockKind::paragraph, QStringLiteral("Above")), table,
                        Block::make(QStringLiteral("B"), BlockKind::paragraph, QStringLiteral("Below"))},
                       Timestamp{1});
  return library;
}

enum class Command { insertRow, deleteRow, deleteColumn };

void BM_CommandInALongTable(benchmark::State& state) {
  const auto command = static_cast<Command>(state.range(0));
  ContentRef thought;
  Collection library = libraryWithALongTable(thought);
  BenchEditorPage page;
  page.open(std::move(library), thought);
  // The first command after opening renders the table at the page's width
  // (opened unshown, its columns were measured narrower): not timed.
  TableCommands::insertTableRow(page.coordinator(), "T", 0, TableCell{0, 0});
  BenchEditorPage::settle();
  page.undo();
  for (auto _ : state) {
    const auto start = Steady::now();
    switch (command) {
    case Command::insertRow: TableCommands::insertTableRow(page.coordinator(), "T", 0, TableCell{0, 0}); break;
    case Command::deleteRow: TableCommands::deleteTableRow(page.coordinator(), "T", 0, TableCell{0, 0}); break;
    case Command::deleteColumn: TableCommands::deleteTableColumn(page.coordinator(), "T", 0, TableCell{0, 0}); break;
    }
    BenchEditorPage::settle();
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());
    page.undo();
  }
}
BENCHMARK(BM_CommandInALongTable)
    ->ArgName("insertRow_deleteRow_deleteColumn")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenAThoughtWithALongTable(benchmark::State& state) {
  ContentRef thought;
  Collection library = libraryWithALongTable(thought);
  BenchEditorPage page;
  page.open(std::move(library), thought);
  for (auto _ : state) {
    state.PauseTiming();
    page.shown.reset();
    BenchEditorPage::settle();
    state.ResumeTiming();
    page.shown = std::make_unique<BlockEditor>(*page.store, thought, BlockEditorOptions{}, page.window.get());
    page.shown->textView()->setGeometry(0, 0, 852, 736);
    page.shown->textView()->show();
    BenchEditorPage::settle();
  }
}
BENCHMARK(BM_OpenAThoughtWithALongTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv);
}

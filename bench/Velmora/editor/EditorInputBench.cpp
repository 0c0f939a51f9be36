// The editor's input on the 2,000-block thought of the generated 100k-block
// library (1,000 in a smoke run), in the editor at the focused page's size,
// offscreen, with a real store over a library file:
// - a typed "*" (the shortcut and inline-Markdown checks run after it), key
//   event to persisted step with the store's publication, on the GUI thread;
// - a character typed in a heading, which every table of contents lists;
// - a typed character until the viewport is painted, median;
// - Return at the end of a list item, key event to persisted step;
// - Tab on 200 blocks selected as blocks, key event to persisted step;
// - Shift+Down extending a line selection in a 50,000-block thought (5,000
//   in a smoke run);
// - a character typed in a cell of a table of 1,500 rows of three columns,
//   near its top and near its end, key event to persisted step;
// - a key in a 5,000-cell table and in a paragraph, and the save after it.
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/StoreNeighbours.h"
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchMain.h"

#include "bench/support/BenchLibrary.h"
#include "bench/support/LibraryGenerator.h"
#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

using Steady = std::chrono::steady_clock;

const ContentRef kInputThought = ContentRef::thought(generatedThoughtID(0));

void press(QWidget* widget, int code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, code, modifiers, text);
  QApplication::sendEvent(widget, &down);
  QKeyEvent up(QEvent::KeyRelease, code, modifiers, text);
  QApplication::sendEvent(widget, &up);
}

struct InputFixture : BenchEditorPage {
  int publications = 0;

  explicit InputFixture(const Collection& library) {
    open(library, kInputThought);
    QObject::connect(store.get(), &AppStore::libraryChanged, store.get(), [this] { ++publications; });
  }

  // The store's publication as the next turn of the event loop delivers it.
  void publish() { QCoreApplication::sendPostedEvents(store.get(), QEvent::MetaCall); }
  // The end of the middle block of `kind` with some text.
  qsizetype endOfA(BlockKind kind) const {
    const std::vector<Block>& blocks = coordinator().lastBlocks();
    for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i)
      if (blocks[i].kind == kind && blocks[i].text.size() >= 4)
        if (const auto range = coordinator().range(blocks[i].id)) return range->location + blocks[i].text.size();
    std::abort();
  }
};

std::unique_ptr<InputFixture>& sharedInputFixture() {
  static std::unique_ptr<InputFixture> shared;
  return shared;
}

InputFixture& inputFixture() {
  if (!sharedInputFixture()) sharedInputFixture() = std::make_unique<InputFixture>(benchEditorLibrary());
  return *sharedInputFixture();
}

void BM_TypedCharacterToPersisted(benchmark::State& state) {
  InputFixture& f = inputFixture();
  f.coordinator().setSelectedRange({f.endOfA(BlockKind::paragraph), 0});
  InputFixture::settle();
  const int before = f.publications;
  std::int64_t typed = 0;
  for (auto _ : state) {
    press(f.view(), Qt::Key_Asterisk, QStringLiteral("*"));
    f.publish();
    state.PauseTiming();
    ++typed;
    press(f.view(), Qt::Key_Backspace, QString());
    InputFixture::settle();
    state.ResumeTiming();
  }
  state.counters["publicationsPerKeystroke"] =
      static_cast<double>(f.publications - before) / static_cast<double>(std::max<std::int64_t>(1, 2 * typed));
}
BENCHMARK(BM_TypedCharacterToPersisted)->Unit(benchmark::kMicrosecond);

// A character typed in a heading: every table of contents in the thought
// lists the retitled heading, each cell rewritten and laid out again.
void BM_TypedCharacterInAHeading(benchmark::State& state) {
  InputFixture& f = inputFixture();
  f.coordinator().setSelectedRange({f.endOfA(BlockKind::heading2), 0});
  InputFixture::settle();
  const auto contents = std::ranges::count_if(f.coordinator().lastBlocks(),
                                              [](const Block& block) { return block.kind == BlockKind::contents; });
  for (auto _ : state) {
    press(f.view(), Qt::Key_X, QStringLiteral("x"));
    f.publish();
    state.PauseTiming();
    press(f.view(), Qt::Key_Backspace, QString());
    InputFixture::settle();
    state.ResumeTiming();
  }
  state.counters["contentsCells"] = static_cast<double>(contents);
}
BENCHMARK(BM_TypedCharacterInAHeading)->Unit(benchmark::kMicrosecond);

void BM_TypedCharacterToPaintedViewport(benchmark::State& state) {
  InputFixture& f = inputFixture();
  f.coordinator().setSelectedRange({f.endOfA(BlockKind::paragraph), 0});
  f.view()->ensureCursorVisible();
  InputFixture::settle();
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Steady::now();
    press(f.view(), Qt::Key_X, QStringLiteral("x"));
    f.publish();
    f.view()->viewport()->repaint();
    const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    times.push_back(elapsed * 1000);
    state.SetIterationTime(elapsed);
    press(f.view(), Qt::Key_Backspace, QString());
    InputFixture::settle();
  }
  std::ranges::sort(times);
  if (!times.empty()) state.counters["medianMs"] = times[times.size() / 2];
}
BENCHMARK(BM_TypedCharacterToPaintedViewport)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReturnInAListItem(benchmark::State& state) {
  InputFixture& f = inputFixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.coordinator().setSelectedRange({f.endOfA(BlockKind::bullet), 0});
    InputFixture::settle();
    state.ResumeTiming();
    press(f.view(), Qt::Key_Return, QStringLiteral("\r"));
    f.publish();
    state.PauseTiming();
    f.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReturnInAListItem)->Unit(benchmark::kMillisecond);

void BM_TabOn200SelectedBlocks(benchmark::State& state) {
  InputFixture& f = inputFixture();
  const std::vector<Block>& blocks = f.coordinator().lastBlocks();
  std::vector<QString> ids;
  for (std::size_t i = blocks.size() / 2 - 100; i < blocks.size() / 2 + 100; ++i) ids.push_back(blocks[i].id);
  for (auto _ : state) {
    state.PauseTiming();
    f.coordinator().selectWritingBlocks(ids);
    InputFixture::settle();
    state.ResumeTiming();
    press(f.view(), Qt::Key_Tab, QStringLiteral("\t"));
    f.publish();
    state.PauseTiming();
    f.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TabOn200SelectedBlocks)->Unit(benchmark::kMillisecond);

void BM_ShiftDownInALongThought(benchmark::State& state) {
  // The editor's thought alone would be too short: one of 50,000 blocks.
  sharedInputFixture().reset();
  LibraryShape shape = benchLibraryShape();
  shape.firstThoughtBlocks = std::getenv("VELMORA_BENCH_SMOKE") ? 5000 : 50000;
  InputFixture f(generateLibrary(shape));
  const qsizetype middle = f.view()->editorText().length() / 2;
  std::int64_t presses = 0;
  for (auto _ : state) {
    if (presses % 50 == 0) {
      state.PauseTiming();
      f.coordinator().setSelectedRange({middle, 0});
      InputFixture::settle();
      state.ResumeTiming();
    }
    press(f.view(), Qt::Key_Down, QString(), Qt::ShiftModifier);
    ++presses;
  }
  state.counters["blocks"] = static_cast<double>(f.coordinator().lastBlocks().size());
}
BENCHMARK(BM_ShiftDownInALongThought)->Unit(benchmark::kMicrosecond);

// The caret put at `caret` (not timed), then "x" typed until its step is
// stored and published (timed).
void typeStoredAt(benchmark::State& state, BenchEditorPage& page, qsizetype caret) {
  state.PauseTiming();
  page.coordinator().setSelectedRange({caret, 0});
  BenchEditorPage::settle();
  state.ResumeTiming();
  press(page.view(), Qt::Key_X, QStringLiteral("x"));
  QCoreApplication::sendPostedEvents(page.store.get(), QEvent::MetaCall);
}

// A character typed in a cell of a table of 1,500 rows and three columns, a
// thought of its own: the first row's first cell and the last row's.
void BM_TypedCharacterInALargeTable(benchmark::State& state) {
  Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString());
  for (int row = 0; row < 1500; ++row)
    table.cells.push_back({QStringLiteral("cell %1").arg(row), QStringLiteral("more"), QStringLiteral("last")});
  Collection library;
  const ContentRef thought = addThought(
      library, QString(), {table, Block::make(QStringLiteral("P"), BlockKind::paragraph, QStringLiteral("after"))},
      Timestamp{1});
  BenchEditorPage page;
  page.open(std::move(library), thought);
  const TextRange range = *page.coordinator().range(QStringLiteral("T"));
  const qsizetype caret = state.range(0) == 0 ? QStringLiteral("cell 0").size() : range.end() - 1;
  for (auto _ : state) {
    typeStoredAt(state, page, caret);
    state.PauseTiming();
    press(page.view(), Qt::Key_Backspace, QString());
    BenchEditorPage::settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TypedCharacterInALargeTable)->ArgName("lastRow")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A key typed in a thought of one 5,000-cell table (2,500 rows of two
// columns), against one in a thought of one paragraph: key event to stored
// step, and the save that follows it (the library written to its file, from
// the state before the key), in "save_ms".
void BM_KeyAndSaveInA5000CellTable(benchmark::State& state) {
  const bool inTable = state.range(0) == 1;
  Block table = Block::make(QStringLiteral("T"), BlockKind::table, QString());
  for (int row = 0; row < 2500; ++row)
    table.cells.push_back({QStringLiteral("cell %1").arg(row), QStringLiteral("more")});
  Block written = inTable ? table : Block::make(QStringLiteral("T"), BlockKind::paragraph, QStringLiteral("cell 2499"));
  Collection library;
  const ContentRef thought = addThought(
      library, QString(), {written, Block::make(QStringLiteral("P"), BlockKind::paragraph, QStringLiteral("after"))},
      Timestamp{1});
  BenchEditorPage page;
  page.open(std::move(library), thought);
  const TextRange range = *page.coordinator().range(QStringLiteral("T"));
  const qsizetype caret = inTable ? range.end() - QStringLiteral("more").size() - 1 : range.end();
  QTemporaryDir folder;
  auto database = LibraryDatabase::open(folder.filePath(QStringLiteral("library.sqlite")), true);
  if (!database || !(*database)->write(page.store->archive())) return state.SkipWithError("no library file");
  double saving = 0;
  for (auto _ : state) {
    typeStoredAt(state, page, caret);
    state.PauseTiming();
    const Archive archive = page.store->archive();
    const auto start = Steady::now();
    if (!(*database)->write(archive)) return state.SkipWithError("the save failed");
    saving += std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    press(page.view(), Qt::Key_Backspace, QString());
    BenchEditorPage::settle();
    state.ResumeTiming();
  }
  state.counters["save_ms"] = benchmark::Counter(saving / double(state.iterations()));
}
BENCHMARK(BM_KeyAndSaveInA5000CellTable)->ArgName("table")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedInputFixture().reset(); });
}

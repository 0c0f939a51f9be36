// The editor's controls on a 5,000-block thought of the generated 100k-block
// library (1,000 in a smoke run) with 500 of its paragraphs made to-dos, in
// the editor at the size of the focused-thought page, offscreen, with a real
// store over a library file:
// - the format bar shown over a selection in the middle of the thought
//   (refusal checks, the first line's place, the four style states) and its
//   state update alone;
// - one pass of the overlay refresh with nothing changed;
// - one pointer move over the text (the hovered block, the buttons' hover,
//   the cursor), alternating between two blocks, and within one block.
// Counters: blocks, to-dos.
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/EditorHover.h"
#include "Velmora/editor/controls/OverlayRefresh.h"
#include "Velmora/editor/controls/WritingFormatBar.h"
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchMain.h"
#include "bench/support/SharedFixture.h"

#include "bench/support/BenchLibrary.h"
#include "bench/support/LibraryGenerator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

#include <cstdlib>
#include <string>

using namespace velmora;

namespace {

const ContentRef kThought = ContentRef::thought(generatedThoughtID(0));

Collection libraryWithToDos(int& todos) {
  LibraryShape shape = benchLibraryShape();
  shape.firstThoughtBlocks = std::getenv("VELMORA_BENCH_SMOKE") ? 1000 : 5000;
  Collection library = generateLibrary(shape);
  const Thought* thought = library.thoughts.find(generatedThoughtID(0));
  std::vector<QString> paragraphs;
  for (const QString& id : thought->blocks)
    if (const Block* block = library.blocks.find(id); block && block->kind == BlockKind::paragraph)
      paragraphs.push_back(id);
  // 500 to-dos spread evenly over the thought's paragraphs.
  const std::size_t wanted = std::min<std::size_t>(500, paragraphs.size() / 2);
  todos = 0;
  for (std::size_t i = 0; i < wanted; ++i) {
    Block block = *library.blocks.find(paragraphs[i * paragraphs.size() / wanted]);
    block.kind = BlockKind::todo;
    block.checked = i % 3 == 0;
    library.blocks.set(block.id, block);
    ++todos;
  }
  return library;
}

struct ControlsFixture {
  EditorControls controls;
  BenchEditorPage page;
  int todos = 0;

  ControlsFixture() {
    page.open(libraryWithToDos(todos), kThought, controls);
    controls.attach(page.view());
    page.window->activateWindow();
    page.view()->setFocus();
    // A paragraph in the middle of the thought, scrolled into view.
    const std::vector<Block>& blocks = page.coordinator().lastBlocks();
    for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i)
      if ((blocks[i].kind == BlockKind::paragraph || blocks[i].kind == BlockKind::todo) && blocks[i].text.size() > 12) {
        middle = blocks[i].id;
        break;
      }
    selectMiddle();
  }
  // Eight characters of that paragraph selected, in view.
  void selectMiddle() {
    const TextRange range = *page.coordinator().range(middle);
    page.view()->scrollRangeToVisible({range.location, 1});
    settle();
    page.coordinator().setSelectedRange({range.location + 2, 8});
    settle();
  }
  static void settle() { BenchEditorPage::settle(); }

  void count(benchmark::State& state) const {
    state.counters["blocks"] = static_cast<double>(page.coordinator().lastBlocks().size());
    state.counters["todos"] = todos;
  }

  QString middle;
};

void BM_FormatBarShow(benchmark::State& state) {
  ControlsFixture& f = benchFixture<ControlsFixture>();
  WritingFormatBar& bar = f.controls.formatBar();
  f.selectMiddle();
  for (auto _ : state) {
    bar.close();
    bar.show();
  }
  if (!bar.isShown())
    state.SkipWithError(
        ("the bar did not show: refusal " + std::to_string(bar.refusal() ? int(*bar.refusal()) : -1)).c_str());
  bar.close();
  f.count(state);
}
BENCHMARK(BM_FormatBarShow)->Unit(benchmark::kMicrosecond);

void BM_FormatBarStateUpdate(benchmark::State& state) {
  ControlsFixture& f = benchFixture<ControlsFixture>();
  WritingFormatBar& bar = f.controls.formatBar();
  f.selectMiddle();
  bar.show();
  if (!bar.isShown()) state.SkipWithError("the bar did not show");
  for (auto _ : state) bar.refreshSelection();
  bar.close();
  f.count(state);
}
BENCHMARK(BM_FormatBarStateUpdate)->Unit(benchmark::kMicrosecond);

void BM_OverlayRefreshUnchanged(benchmark::State& state) {
  ControlsFixture& f = benchFixture<ControlsFixture>();
  f.controls.refresh().run();
  for (auto _ : state) f.controls.refresh().run();
  f.count(state);
}
BENCHMARK(BM_OverlayRefreshUnchanged)->Unit(benchmark::kMicrosecond);

// Between two blocks (the gutter moves) or within one (`sameBlock`).
void hoverMoves(benchmark::State& state, bool sameBlock) {
  ControlsFixture& f = benchFixture<ControlsFixture>();
  BlockTextView& view = *f.page.view();
  const std::optional<QRectF> line = view.lineRect(f.middle);
  const QPointF first = line->center() - view.scrollOffset();
  const QPointF second = first + (sameBlock ? QPointF(20, 0) : QPointF(0, line->height() * 3));
  QWidget* window = view.window();
  std::size_t turn = 0;
  for (auto _ : state) {
    const QPointF at = turn++ % 2 ? second : first;
    f.controls.hover().pointerMoved(at, view.viewport()->mapTo(window, at));
  }
  f.count(state);
}

void BM_HoverPointerMove(benchmark::State& state) {
  hoverMoves(state, false);
}
BENCHMARK(BM_HoverPointerMove)->Unit(benchmark::kMicrosecond);

void BM_HoverPointerMoveWithinABlock(benchmark::State& state) {
  hoverMoves(state, true);
}
BENCHMARK(BM_HoverPointerMoveWithinABlock)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedBenchFixture<ControlsFixture>().reset(); });
}

// The clipboard on the 2,000-block thought of the generated 100k-block
// library (1,000 in a smoke run), in the editor at the focused page's size,
// offscreen, with a real store over a library file:
// - pasting 1,000 of the thought's own blocks ("com.orvane.blocks") at the
//   end of a paragraph in the middle, the paste command to the persisted
//   step with the store's publication;
// - copying every block with every flavour (plain text, RTF, HTML, own
//   blocks) onto the clipboard: the blocks selected as blocks, and the whole
//   text selected as text.
#include "bench/support/BenchEditorPage.h"
#include "bench/support/BenchLibrary.h"
#include "bench/support/BenchMain.h"
#include "bench/support/LibraryGenerator.h"

#include "Velmora/editor/clipboard/EditorClipboard.h"
#include "Velmora/store/AppStore.h"

#include "core/interchange/ClipboardBlocks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

const ContentRef kClipboardThought = ContentRef::thought(generatedThoughtID(0));

struct ClipboardFixture : BenchEditorPage {
  ClipboardFixture() { open(benchEditorLibrary(), kClipboardThought); }

  void publish() { QCoreApplication::sendPostedEvents(store.get(), QEvent::MetaCall); }
  std::vector<QString> allIDs() const {
    std::vector<QString> ids;
    for (const Block& block : coordinator().lastBlocks()) ids.push_back(block.id);
    return ids;
  }
  // The end of the paragraph with text nearest the middle.
  qsizetype middleParagraphEnd() const {
    const std::vector<Block>& blocks = coordinator().lastBlocks();
    for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i)
      if (blocks[i].kind == BlockKind::paragraph && !blocks[i].text.isEmpty())
        if (const auto range = coordinator().range(blocks[i].id)) return range->location + blocks[i].text.size();
    std::abort();
  }
};

std::unique_ptr<ClipboardFixture>& sharedClipboardFixture() {
  static std::unique_ptr<ClipboardFixture> shared;
  return shared;
}

ClipboardFixture& clipboardFixture() {
  if (!sharedClipboardFixture()) sharedClipboardFixture() = std::make_unique<ClipboardFixture>();
  return *sharedClipboardFixture();
}

void BM_PasteThousandOwnBlocksToPersisted(benchmark::State& state) {
  ClipboardFixture& f = clipboardFixture();
  const std::vector<Block>& blocks = f.coordinator().lastBlocks();
  const std::size_t count = std::min<std::size_t>(1000, blocks.size() / 2);
  const std::vector<Block> copied(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(count));
  auto* data = new QMimeData;
  data->setData(ClipboardBlocks::kMimeType, *ClipboardBlocks::encode(copied));
  QGuiApplication::clipboard()->setMimeData(data);
  const std::size_t before = blocks.size();
  for (auto _ : state) {
    state.PauseTiming();
    f.coordinator().setSelectedRange({f.middleParagraphEnd(), 0});
    ClipboardFixture::settle();
    state.ResumeTiming();
    f.view()->perform(EditorCommand::paste);
    // A large offer is read on the editor's worker and lands on a later turn.
    for (int turn = 0; turn < 100000 && f.coordinator().lastBlocks().size() < before + count - 1; ++turn)
      ClipboardFixture::settle();
    f.publish();
    state.PauseTiming();
    if (f.coordinator().lastBlocks().size() < before + count - 1) {
      state.SkipWithError("the blocks were not pasted");
      break;
    }
    f.undo();
    state.ResumeTiming();
  }
  state.counters["pasted"] = static_cast<double>(count);
}
BENCHMARK(BM_PasteThousandOwnBlocksToPersisted)->Unit(benchmark::kMillisecond);

void BM_CopyEveryBlockSelectedAsBlocks(benchmark::State& state) {
  ClipboardFixture& f = clipboardFixture();
  f.coordinator().selectWritingBlocks(f.allIDs());
  ClipboardFixture::settle();
  for (auto _ : state) f.view()->perform(EditorCommand::copy);
  state.counters["formats"] = static_cast<double>(QGuiApplication::clipboard()->mimeData()->formats().size());
  state.counters["blocks"] = static_cast<double>(f.coordinator().lastBlocks().size());
  f.coordinator().clearStructuralSelection();
}
BENCHMARK(BM_CopyEveryBlockSelectedAsBlocks)->Unit(benchmark::kMillisecond);

void BM_CopyTheWholeTextSelectedAsText(benchmark::State& state) {
  ClipboardFixture& f = clipboardFixture();
  f.coordinator().setSelectedRange({0, f.view()->editorText().length()});
  ClipboardFixture::settle();
  for (auto _ : state) f.view()->perform(EditorCommand::copy);
  state.counters["formats"] = static_cast<double>(QGuiApplication::clipboard()->mimeData()->formats().size());
}
BENCHMARK(BM_CopyTheWholeTextSelectedAsText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return runBenchmarksIn<QApplication>(argc, argv, [] { sharedClipboardFixture().reset(); });
}

// The editor text on the 2,000-block thought of every kind in the generated
// library: rendering it (into a value, and into the editor's document),
// decoding it whole and one paragraph, patching one changed block, and
// ticking one to-do in place.
#include "Velmora/editor/EditorCompletionUpdate.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorProjection.h"
#include "bench/support/BenchLibrary.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

using namespace velmora;

namespace {

TypographyContext context() {
  TypographyContext value;
  value.width = 650;
  return value;
}

const std::vector<Block>& thought() {
  return benchEditorThoughtBlocks();
}

// Benchmarks of edits take an argument: 1 with the document laying itself
// out after the change (as a shown editor does), 0 with layout switched off
// to measure the editor's own work.

// The thought with one character typed into a paragraph in its middle.
std::vector<Block> afterTyping() {
  std::vector<Block> blocks = thought();
  for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i) {
    if (blocks[i].kind != BlockKind::paragraph) continue;
    blocks[i].text.insert(blocks[i].text.size() / 2, u'x');
    for (TextMark& mark : blocks[i].marks)
      if (mark.start >= blocks[i].text.size() / 2) ++mark.start;
    break;
  }
  return blocks;
}

std::size_t middleToDo() {
  const std::vector<Block>& blocks = thought();
  for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i)
    if (blocks[i].kind == BlockKind::todo) return i;
  return 0;
}

// The editor's document showing the thought, laid out at the writing width.
struct ShownThought {
  QTextDocument document;
  DocumentEditorText text{&document};
  ShownThought() {
    document.setTextWidth(context().width);
    text.setContent(BlockTypography::render(thought(), context()));
    document.documentLayout()->documentSize(); // laid out whole, as a shown editor is
  }
};

void BM_RenderThought(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BlockTypography::render(thought(), context()));
  state.counters["blocks"] = static_cast<double>(thought().size());
}
BENCHMARK(BM_RenderThought)->Unit(benchmark::kMillisecond);

void BM_RenderThoughtIntoDocument(benchmark::State& state) {
  ShownThought shown;
  for (auto _ : state) shown.text.setContent(BlockTypography::render(thought(), context()));
  state.counters["characters"] = static_cast<double>(shown.text.length());
}
BENCHMARK(BM_RenderThoughtIntoDocument)->Unit(benchmark::kMillisecond);

void BM_DecodeThought(benchmark::State& state) {
  ShownThought shown;
  for (auto _ : state) benchmark::DoNotOptimize(BlockTypography::decode(shown.text, shown.text.trailingAttributes()));
}
BENCHMARK(BM_DecodeThought)->Unit(benchmark::kMillisecond);

void BM_DecodeOneParagraph(benchmark::State& state) {
  ShownThought shown;
  const qsizetype middle = shown.text.paragraphRange(shown.text.length() / 2).location;
  for (auto _ : state) benchmark::DoNotOptimize(BlockTypography::decodeParagraph(shown.text, middle));
}
BENCHMARK(BM_DecodeOneParagraph)->Unit(benchmark::kMicrosecond);

// The document's own cost of one typed character (and its removal) in the
// middle of the thought, layout included: the floor under every edit.
void BM_DocumentOneCharacter(benchmark::State& state) {
  ShownThought shown;
  const int middle = static_cast<int>(shown.text.paragraphRange(shown.text.length() / 2).location) + 1;
  QTextCursor cursor(&shown.document);
  bool insert = true;
  for (auto _ : state) {
    cursor.setPosition(middle);
    if (insert) {
      cursor.insertText(QStringLiteral("x"));
    } else {
      cursor.deleteChar();
    }
    insert = !insert;
  }
}
BENCHMARK(BM_DocumentOneCharacter)->Unit(benchmark::kMicrosecond);

void BM_ProjectionOneBlock(benchmark::State& state) {
  ShownThought shown;
  if (state.range(0) == 0) shown.document.setPageSize(QSizeF(0, 0)); // no layout: the projection's own work
  const std::vector<Block> typed = afterTyping();
  bool forward = true;
  for (auto _ : state) {
    const bool patched = forward ? EditorProjection::update(shown.text, thought(), typed, context())
                                 : EditorProjection::update(shown.text, typed, thought(), context());
    if (!patched) state.SkipWithError("the projection declined");
    forward = !forward;
  }
}
BENCHMARK(BM_ProjectionOneBlock)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_CompletionOneToDo(benchmark::State& state) {
  ShownThought shown;
  if (state.range(0) == 0) shown.document.setPageSize(QSizeF(0, 0)); // no layout: the update's own work
  std::vector<Block> ticked = thought();
  const std::size_t at = middleToDo();
  ticked[at].checked = !ticked[at].checked;
  if (!ticked[at].task) ticked[at].task = TaskPlanning{};
  ticked[at].task->completed = ticked[at].checked ? std::optional<Timestamp>(Timestamp{1}) : std::nullopt;
  // The editor keeps its paragraph ranges cached; a tick changes no character.
  const QHash<QString, TextRange> ranges = EditorCompletionUpdate::blockRanges(shown.text);
  const EditorCompletionUpdate::BlockRangeLookup lookup = [&](const QString& id) -> std::optional<TextRange> {
    const auto found = ranges.constFind(id);
    if (found == ranges.constEnd()) return std::nullopt;
    return *found;
  };
  bool forward = true;
  for (auto _ : state) {
    const std::vector<Block>& from = forward ? thought() : ticked;
    const std::vector<Block>& to = forward ? ticked : thought();
    const auto indices = EditorCompletionUpdate::changedIndices(from, to);
    if (!indices || !EditorCompletionUpdate::apply(to, *indices, shown.text, lookup, context()))
      state.SkipWithError("the completion path declined");
    forward = !forward;
  }
}
BENCHMARK(BM_CompletionOneToDo)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  thought(); // generate the library before timing anything
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

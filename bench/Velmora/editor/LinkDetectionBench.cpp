// Automatic link detection as the editor runs it: over the caret's paragraph
// after a keystroke (budget < 0.2 ms), and over the whole 2,000-block thought
// of every kind of the generated library when it is shown (budget < 20 ms).
// Also a pass of the link chip refresher over 1,000 chips none of which
// changed look, alone and after the library changed (budget < 2 ms each).
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/chips/LinkChipRefresh.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/editor/document/MemoryEditorText.h"
#include "Velmora/store/LinkTargets.h"
#include "bench/support/BenchLibrary.h"

#include "core/foundation/JsonCoding.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

#include <functional>
#include <vector>

using namespace velmora;

namespace {

QApplication& linkBenchApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

void BM_DetectOneParagraph(benchmark::State& state) {
  const QString paragraph = QStringLiteral(
      "Notes from the meeting: see example.com/agenda and the draft at https://docs.example.org/draft?v=2, "
      "write to ada@example.org before Friday (or ring the office), and compare version 2.5 with node.js "
      "and readme.txt; the old page www.example.net stays for now.");
  MemoryEditorText text(AttributedText(paragraph, {}));
  for (auto _ : state) {
    EditorLinks::refresh(text, {0, text.length()});
    benchmark::DoNotOptimize(text.length());
  }
}
BENCHMARK(BM_DetectOneParagraph)->Unit(benchmark::kMicrosecond);

void BM_DetectWholeThought(benchmark::State& state) {
  TypographyContext context;
  context.width = 650;
  MemoryEditorText text(BlockTypography::render(benchEditorThoughtBlocks(), context));
  for (auto _ : state) {
    EditorLinks::detect(text);
    benchmark::DoNotOptimize(text.length());
  }
}
BENCHMARK(BM_DetectWholeThought)->Unit(benchmark::kMillisecond);

// A thousand chips, 20 to a paragraph; `address` gives the i-th's.
void fillWithChips(DocumentEditorText& text, const std::function<QString(int)>& address) {
  AttributedText content;
  for (int i = 0; i < 1000; ++i) {
    EditorObject chip;
    chip.kind = EditorObject::Kind::linkChip;
    chip.link = LinkMention{address(i), i % 3 ? std::nullopt : std::optional(QStringLiteral("Titled %1").arg(i))};
    EditorAttributes attributes;
    attributes.set(EditorKey::attachment, QVariant::fromValue(chip));
    attributes.set(EditorKey::linkMention, *encodeJson(*chip.link));
    content.append(QStringLiteral("Read "), {});
    content.append(LinkMention::character(), attributes);
    content.append(i % 20 == 19 ? QStringLiteral("\n") : QStringLiteral(" "), {});
  }
  text.setContent(content);
}

void BM_RefreshThousandUnchangedLinkChips(benchmark::State& state) {
  linkBenchApplication();
  QTextDocument document;
  EditorObjectPainter::install(&document);
  DocumentEditorText text(&document);
  fillWithChips(text, [](int i) { return QStringLiteral("https://site%1.example.com/page-%2").arg(i % 40).arg(i); });
  LinkChipRefresh refresh(&document, nullptr, [] { return 650.0; }, {}, {});
  refresh.refresh();
  for (auto _ : state) benchmark::DoNotOptimize(refresh.refresh());
}
BENCHMARK(BM_RefreshThousandUnchangedLinkChips)->Unit(benchmark::kMicrosecond);

// The pass after a keystroke changed the library: every chip asks for the
// title of what it links to in the generated library (thought links, web
// addresses and addresses of import-source pages never imported, which walk
// the library's thoughts), and none changes look. Budget < 2 ms, as above.
void BM_RefreshThousandLinkChipsAfterALibraryChange(benchmark::State& state) {
  linkBenchApplication();
  const Collection& library = benchLibrary();
  std::vector<QString> thoughts;
  library.thoughts.forEach([&](const QString& id, const Thought&) {
    if (thoughts.size() < 50) thoughts.push_back(id);
  });
  QTextDocument document;
  EditorObjectPainter::install(&document);
  DocumentEditorText text(&document);
  fillWithChips(text, [&](int i) {
    if (i % 10 == 0) return QStringLiteral("velmora://thought/") + thoughts[std::size_t(i / 10) % thoughts.size()];
    if (i % 100 == 1) return QStringLiteral("https://www.notion.so/Page-%1").arg(i, 32, 16, QLatin1Char('0'));
    return QStringLiteral("https://site%1.example.com/page-%2").arg(i % 40).arg(i);
  });
  LinkChipRefresh refresh(
      &document, nullptr, [] { return 650.0; },
      [&library](const QString& url) { return LinkTargets::localWritingLinkTitle(library, url); }, {});
  std::int64_t revision = 0;
  refresh.libraryChanged(++revision);
  refresh.refresh();
  for (auto _ : state) {
    refresh.libraryChanged(++revision);
    benchmark::DoNotOptimize(refresh.refresh());
  }
}
BENCHMARK(BM_RefreshThousandLinkChipsAfterALibraryChange)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();

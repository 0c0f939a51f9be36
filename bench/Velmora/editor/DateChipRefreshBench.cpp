// A pass of the date chip refresher over a document of 1,000 chips none of
// which changed look (the pass after every edit). Budget: < 1 ms.
#include "Velmora/editor/chips/DateMentionRefresh.h"
#include "Velmora/editor/document/AttributedText.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/store/DelayedCalls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextDocument>

using namespace velmora;

namespace {

void BM_RefreshThousandUnchangedChips(benchmark::State& state) {
  // BENCHMARK_MAIN creates no application, so the benchmark makes its own. QApplication keeps
  // references to argc and argv, so they are static like it; static also means one application
  // however often the library calls this function.
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  // Nothing advances this clock, so every pass sees the same time.
  ManualClock clock{Timestamp{800'000'000}};
  ManualDelayedCalls delays{&clock};
  QTextDocument document;
  DocumentEditorText text(&document);
  AttributedText content;
  for (int i = 0; i < 1000; ++i) {
    EditorObject chip;
    chip.kind = EditorObject::Kind::dateChip;
    // Dates run from 172,800 before the clock's time (i = 0) to 172,800 after it (i = 8), then
    // repeat. Every third chip is in Tokyo, unlike the environment's Berlin.
    chip.date = DateMention{QString::number(i), clock.now().adding((i % 9 - 4) * 43'200.0), i % 2 == 0,
                            i % 3 ? QStringLiteral("Europe/Berlin") : QStringLiteral("Asia/Tokyo")};
    EditorAttributes attributes;
    attributes.set(EditorKey::attachment, QVariant::fromValue(chip));
    content.append(QStringLiteral("Meet "), {});
    content.append(DateMention::character(), attributes);
    // Twenty chips to a line, so 50 lines; the last chip (i = 999) ends with a line break too.
    content.append(i % 20 == 19 ? QStringLiteral("\n") : QStringLiteral(" "), {});
  }
  text.setContent(content);
  const DateEnvironment environment{&clock, QStringLiteral("Europe/Berlin"), QLocale(QStringLiteral("en_US"))};
  DateMentionRefresh refresh(
      &document, [&] { return environment; }, delays, [] {});
  // An untimed first pass, so any work it finds stays out of the measured ones.
  refresh.refresh(clock.now());
  for (auto _ : state) benchmark::DoNotOptimize(refresh.refresh(clock.now()));
}
BENCHMARK(BM_RefreshThousandUnchangedChips)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();

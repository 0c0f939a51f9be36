// Folding a 1 Mi-unit text for find, and searching it.
#include "core/foundation/TextFolding.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// Counted in UTF-16 code units: 1 << 20 is 1,048,576 units, or 2 MiB of text.
constexpr qsizetype kTextUnits = 1 << 20;

// The sample must not be empty, or the text never grows and the loop never ends.
QString repeatedTo(QStringView sample) {
  QString text;
  // The last append can overshoot by up to one unit less than the sample, so this room spares any
  // reallocation.
  text.reserve(kTextUnits + sample.size());
  while (text.size() < kTextUnits) text += sample;
  // Cuts the overshoot, so the three texts have equal length and their times compare; the last
  // repeat may end mid-sentence.
  text.truncate(kTextUnits);
  return text;
}

const QString& asciiText() {
  static const QString text =
      repeatedTo(u"The quick brown Fox jumps over the lazy dog, then Writes a LONG note about it.\n");
  return text;
}

const QString& frenchText() {
  static const QString text =
      repeatedTo(u"L\u2019\u00E9t\u00E9 dernier, la cr\u00E8me br\u00FBl\u00E9e \u00E9tait d\u00E9licieuse \u00E0 "
                 u"No\u00EBl; o\u00F9 est le ch\u00E2teau? \u00C7a va tr\u00E8s bien.\n");
  return text;
}

const QString& russianText() {
  static const QString text = repeatedTo(
      u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
      u"\u041C\u042F\u0413\u041A\u0418\u0425 \u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445 "
      u"\u0431\u0443\u043B\u043E\u043A.\n");
  return text;
}

void fold(benchmark::State& state, const QString& text) {
  // The folded text dies at the end of each pass, so freeing it is timed too.
  for (auto _ : state) {
    velmora::FoldedText folded = velmora::foldForSearch(text);
    benchmark::DoNotOptimize(folded);
  }
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_FoldAscii(benchmark::State& state) {
  fold(state, asciiText());
}
void BM_FoldFrench(benchmark::State& state) {
  fold(state, frenchText());
}
void BM_FoldRussian(benchmark::State& state) {
  fold(state, russianText());
}

void BM_FindAllFrench(benchmark::State& state) {
  // Folded once before the loop, so that only the search is timed.
  const velmora::FoldedText folded = velmora::foldForSearch(frenchText());
  for (auto _ : state) {
    // The phrase stands in the 92-unit sample in lower case with accents, so a match needs both
    // folded away. 11,397 whole repeats and a 52-unit rest hold it 11,398 times.
    auto matches = velmora::findAll(folded, u"CREME BRULEE");
    benchmark::DoNotOptimize(matches);
  }
}

} // namespace

BENCHMARK(BM_FoldAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldFrench)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldRussian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllFrench)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

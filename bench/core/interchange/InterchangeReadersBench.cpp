// The HTML and Markdown readers on hostile and on large ordinary input.
// Budgets (each call): 400,000 nested <div>, 50,000 unclosed <b> and 50,000
// nested tables under 1 s and 200 MB; 600 KB of "![[]()" under 1 s; a flat
// 1.25 MB HTML page under 0.5 s; a 2 MB Markdown document under 0.5 s.
// With VELMORA_BENCH_SMOKE set every input is a tenth of its size.
// "peak_MB" is the process's peak resident size after the benchmark. The
// hostile cases also run at an eighth of their size and report the fitted
// growth ("_BigO", "_RMS"): linear, never quadratic (quadratic work would
// take 64 times as long at the full size, linear 8 times).
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownReader.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>

using namespace velmora;

namespace {

int scaled(int count) {
  return std::getenv("VELMORA_BENCH_SMOKE") ? count / 10 : count;
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void readHtml(benchmark::State& state, const QString& html) {
  for (auto _ : state) {
    std::optional<ClipboardDocument> document = readHTML(html);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * html.size());
  state.counters["peak_MB"] = peakMegabytes();
}

void readMd(benchmark::State& state, const QString& markdown) {
  for (auto _ : state) {
    ClipboardDocument document = readMarkdown(markdown);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(state.iterations() * markdown.size());
  state.counters["peak_MB"] = peakMegabytes();
}

QString flatPage(qsizetype size) {
  QString html;
  while (html.size() < size)
    html += "<p>Some <b>bold</b> text with <a href=\"https://example.com/x\">a link</a> and <em>emphasis</em>.</p>"
            "<ul><li>one</li><li>two <code>x</code></li></ul><table><tr><th>a</th><th>b</th></tr>"
            "<tr><td>1</td><td>2</td></tr></table><h2>Heading</h2><blockquote>Quoted words</blockquote>";
  return html;
}

QString markdownDocument(qsizetype size) {
  QString markdown;
  while (markdown.size() < size)
    markdown += "# Heading\n\nSome **bold** text with [a link](https://example.com/x) and *emphasis*.\n"
                "A second line with `code` and ~~strike~~.\n\n- one\n- two\n  - nested [x](https://example.com)\n"
                "- [ ] task\n\n> quoted words\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```js\nlet x = 1\n```\n\n";
  return markdown;
}

// state.range(0) is the pattern's repetitions at full size.
void BM_HtmlNestedDivisions(benchmark::State& state) {
  const int n = scaled(static_cast<int>(state.range(0)));
  readHtml(state, QString("<div>").repeated(n) + "x");
  state.SetComplexityN(n);
}
void BM_HtmlUnclosedBold(benchmark::State& state) {
  const int n = scaled(static_cast<int>(state.range(0)));
  readHtml(state, QString("<b>").repeated(n) + "x");
  state.SetComplexityN(n);
}
void BM_HtmlNestedTables(benchmark::State& state) {
  const int n = scaled(static_cast<int>(state.range(0)));
  readHtml(state, QString("<table><tr><td>").repeated(n) + "x");
  state.SetComplexityN(n);
}
void BM_HtmlFlatPage(benchmark::State& state) {
  const int n = scaled(static_cast<int>(state.range(0)));
  readHtml(state, flatPage(n));
  state.SetComplexityN(n);
}
void BM_MarkdownBracketRun(benchmark::State& state) {
  const int n = scaled(static_cast<int>(state.range(0)));
  readMd(state, QString("![[]()").repeated(n));
  state.SetComplexityN(n);
}
void BM_MarkdownDocument(benchmark::State& state) {
  const int n = scaled(static_cast<int>(state.range(0)));
  readMd(state, markdownDocument(n));
  state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_HtmlNestedDivisions)->Arg(50'000)->Arg(400'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlUnclosedBold)->Arg(6'250)->Arg(50'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlNestedTables)->Arg(6'250)->Arg(50'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlFlatPage)->Arg(156'250)->Arg(1'250'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownBracketRun)->Arg(12'500)->Arg(100'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownDocument)->Arg(250'000)->Arg(2'000'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

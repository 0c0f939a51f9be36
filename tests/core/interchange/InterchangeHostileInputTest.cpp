// Hostile and very large input reaches the readers without running away.
// Each case is read in a forked child (so the peak resident size is the
// child's own) at its full size and at an eighth of it. The outcome must be
// the expected one at both sizes, memory must stay bounded, and the processor
// time must grow about in proportion to the input: linear work grows
// eightfold, quadratic work 64-fold. Only that ratio is checked, never a
// time, so a busy machine cannot fail the test; the time budgets are held by
// bench/core/interchange/InterchangeReadersBench.cpp.
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownReader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

namespace velmora {
namespace {

struct Growth {
  bool ok = false;
  // The least processor time of one read at each size: load only ever adds
  // to a reading, and the two sizes take turns, so both see the same load.
  double smallSeconds = 0;
  double largeSeconds = 0;
  double peakMegabytes = 0;
};

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads the small and the large input in turn, `repeats` times each, in a
// forked child; ok when every read gave the expected outcome.
Growth measured(const std::function<bool(const QString&)>& reading, const QString& small, const QString& large,
                int repeats) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    bool ok = true;
    double least[2] = {0, 0};
    for (int i = 0; i < repeats; ++i) {
      for (int size = 0; size < 2; ++size) {
        const double start = threadCpuSeconds();
        ok = reading(size == 0 ? small : large) && ok;
        const double spent = threadCpuSeconds() - start;
        least[size] = i == 0 ? spent : std::min(least[size], spent);
      }
    }
    const double report[3] = {least[0], least[1], ok ? 1.0 : 0.0};
    [[maybe_unused]] const ssize_t written = ::write(channel[1], report, sizeof report);
    _exit(0);
  }
  close(channel[1]);
  double report[3] = {0, 0, 0};
  const ssize_t got = ::read(channel[0], report, sizeof report);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status)) return {};
  return {report[2] != 0, report[0], report[1], static_cast<double>(usage.ru_maxrss) / 1024.0};
}

constexpr int kScale = 8;
// Linear work grows 8-fold, or up to about 16-fold where the larger input
// no longer fits the processor's caches; quadratic work grows 64-fold.
constexpr double kGrowthLimit = 32;
constexpr int kRepeats = 3;
constexpr double kMegabytesLimit = 200; // budget 200 MB, counting the test process itself

struct Case {
  const char* name;
  // The input at `count` repetitions of its pattern.
  std::function<QString(int count)> input;
  int count;
  // Whether the reader's result is the expected one.
  std::function<bool(const QString& input)> read;
};

// Reads the case at full size and at an eighth; checks outcome, memory and growth.
void expectLinear(const Case& c) {
  const Growth growth = measured(c.read, c.input(c.count / kScale), c.input(c.count), kRepeats);
  EXPECT_TRUE(growth.ok) << c.name;
  EXPECT_LT(growth.peakMegabytes, kMegabytesLimit) << c.name;
  EXPECT_LT(growth.largeSeconds / std::max(growth.smallSeconds, 1e-6), kGrowthLimit)
      << c.name << ": " << growth.smallSeconds << " s at an eighth, " << growth.largeSeconds << " s at full size";
}

bool keptAsText(const std::optional<ClipboardDocument>& document, QStringView adaptation) {
  return document && document->blocks.size() == 1 && document->adaptations.contains(adaptation.toString());
}

bool htmlKeptAsText(const QString& html) { return keptAsText(readHTML(html), Adaptations::deeplyNestedHTML); }

bool markdownKeptAsText(const QString& markdown) {
  return readMarkdown(markdown).adaptations.contains(Adaptations::deepNesting.toString());
}

TEST(InterchangeHostileInput, DeepHtmlIsKeptAsTextInLinearTime) {
  const Case cases[] = {
      {"nested divisions", [](int n) { return QString("<div>").repeated(n) + "x"; }, 400'000, htmlKeptAsText},
      {"unclosed bold tags", [](int n) { return QString("<b>").repeated(n) + "x"; }, 50'000, htmlKeptAsText},
      {"nested tables", [](int n) { return QString("<table><tr><td>").repeated(n) + "x"; }, 50'000, htmlKeptAsText},
      {"bold tags around blocks", [](int n) { return QString("<b><div>x</b>").repeated(n); }, 50'000,
       htmlKeptAsText},
  };
  for (const Case& c : cases) expectLinear(c);
}

TEST(InterchangeHostileInput, RunawayMarkdownTakesTheLiteralPathInLinearTime) {
  const Case cases[] = {
      {"600 KB of image brackets", [](int n) { return QString("![[]()").repeated(n); }, 100'000,
       markdownKeptAsText},
      {"a 5,000-column table of one-cell rows",
       [](int n) {
         return "|" + QString("a|").repeated(5000) + "\n|" + QString("-|").repeated(5000) + "\n" +
                QString("|x\n").repeated(n);
       },
       50'000, markdownKeptAsText},
  };
  for (const Case& c : cases) expectLinear(c);
}

QString flatPage(int paragraphs) {
  return QString("<p>Some <b>bold</b> text with <a href=\"https://example.com/x\">a link</a> and <em>emphasis</em>.</p>"
                 "<ul><li>one</li><li>two <code>x</code></li></ul><table><tr><th>a</th><th>b</th></tr>"
                 "<tr><td>1</td><td>2</td></tr></table><h2>Heading</h2><blockquote>Quoted words</blockquote>")
      .repeated(paragraphs);
}

QString markdownDocument(int sections) {
  return QString("# Heading\n\nSome **bold** text with [a link](https://example.com/x) and *emphasis*.\n"
                 "A second line with `code` and ~~strike~~.\n\n- one\n- two\n  - nested [x](https://example.com)\n"
                 "- [ ] task\n\n> quoted words\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```js\nlet x = 1\n```\n\n")
      .repeated(sections);
}

TEST(InterchangeHostileInput, LargeOrdinaryDocumentsReadInLinearTime) {
  // About 1.25 MB of HTML and 2 MB of Markdown at full size; at an eighth
  // each still reads into well over a thousand blocks.
  const Case cases[] = {
      {"flat HTML page", flatPage, 4'600,
       [](const QString& html) {
         const std::optional<ClipboardDocument> document = readHTML(html);
         return document && document->blocks.size() > 1'000 && document->adaptations.empty();
       }},
      {"Markdown document", markdownDocument, 7'900,
       [](const QString& markdown) {
         const ClipboardDocument read = readMarkdown(markdown);
         return read.blocks.size() > 1'000 && read.adaptations.empty();
       }},
  };
  for (const Case& c : cases) expectLinear(c);
}

} // namespace
} // namespace velmora

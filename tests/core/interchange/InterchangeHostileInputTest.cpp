// Hostile and very large input reaches the readers without running away.
// Each case is read in a forked child (so the peak resident size is the
// child's own) at its full size and at an eighth of it: the outcome must be
// the expected one at both sizes and memory must stay bounded. How the time
// grows with the input (linear, never quadratic) and the time budgets are
// the benchmarks' to hold (bench/core/interchange/InterchangeReadersBench.cpp
// fits each case's growth over two sizes); no test here looks at a clock.
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownReader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace velmora {
namespace {

struct Reading {
  bool ok = false;
  double peakMegabytes = 0;
};

// Reads the small and then the large input in a forked child; ok when both
// reads gave the expected outcome.
Reading measured(const std::function<bool(const QString&)>& reading, const QString& small, const QString& large) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const bool ok = reading(small) && reading(large);
    const char report = ok ? 1 : 0;
    [[maybe_unused]] const ssize_t written = ::write(channel[1], &report, 1);
    _exit(0);
  }
  close(channel[1]);
  char report = 0;
  const ssize_t got = ::read(channel[0], &report, 1);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (got != 1 || !WIFEXITED(status)) return {};
  return {report != 0, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

constexpr int kScale = 8;
constexpr double kMegabytesLimit = 200; // budget 200 MB, counting the test process itself

struct Case {
  const char* name;
  // The input at `count` repetitions of its pattern.
  std::function<QString(int count)> input;
  int count;
  // Whether the reader's result is the expected one.
  std::function<bool(const QString& input)> read;
};

// Reads the case at full size and at an eighth; checks outcome and memory.
void expectBounded(const Case& c) {
  const Reading reading = measured(c.read, c.input(c.count / kScale), c.input(c.count));
  EXPECT_TRUE(reading.ok) << c.name;
  EXPECT_LT(reading.peakMegabytes, kMegabytesLimit) << c.name;
}

// HTML too deep to read keeps its words and none of its tags.
bool htmlKeptAsText(const QString& html) {
  const std::optional<ClipboardDocument> document = readHTML(html);
  return document && !document->blocks.empty() &&
         document->adaptations.contains(Adaptations::deeplyNestedHTML.toString()) &&
         std::ranges::all_of(document->blocks, [](const Block& block) { return block.text == u"x"; });
}

bool markdownKeptAsText(const QString& markdown) {
  return readMarkdown(markdown).adaptations.contains(Adaptations::deepNesting.toString());
}

TEST(InterchangeHostileInput, DeepHtmlIsKeptAsTextWithinMemory) {
  const Case cases[] = {
      {"nested divisions", [](int n) { return QString("<div>").repeated(n) + "x"; }, 400'000, htmlKeptAsText},
      {"unclosed bold tags", [](int n) { return QString("<b>").repeated(n) + "x"; }, 50'000, htmlKeptAsText},
      {"nested tables", [](int n) { return QString("<table><tr><td>").repeated(n) + "x"; }, 50'000, htmlKeptAsText},
      {"bold tags around blocks", [](int n) { return QString("<b><div>x</b>").repeated(n); }, 50'000, htmlKeptAsText},
      // 1,400 formatting elements left open by a closed block, which the
      // parser reopens at each later piece of text (38 KB at an eighth).
      {"formatting reopened at every piece of text",
       [](int n) {
         QString html = QStringLiteral("<div>");
         for (int i = 0; i < 1400; ++i) html += QStringLiteral("<b id=%1>").arg(i);
         return html + QStringLiteral("</div>") + QString("<div>x</div>").repeated(n);
       },
       16'000, htmlKeptAsText},
  };
  for (const Case& c : cases) expectBounded(c);
}

TEST(InterchangeHostileInput, RunawayMarkdownTakesTheLiteralPathWithinMemory) {
  const Case cases[] = {
      {"600 KB of image brackets", [](int n) { return QString("![[]()").repeated(n); }, 100'000, markdownKeptAsText},
      {"a 5,000-column table of one-cell rows",
       [](int n) {
         return "|" + QString("a|").repeated(5000) + "\n|" + QString("-|").repeated(5000) + "\n" +
                QString("|x\n").repeated(n);
       },
       50'000, markdownKeptAsText},
  };
  for (const Case& c : cases) expectBounded(c);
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

TEST(InterchangeHostileInput, LargeOrdinaryDocumentsReadWithinMemory) {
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
  for (const Case& c : cases) expectBounded(c);
}

} // namespace
} // namespace velmora

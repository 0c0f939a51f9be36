// Hostile and very large input reaches the readers without running away:
// each case runs in a child process whose time and peak memory are measured,
// with limits generous enough for a slow machine (the benchmark in
// bench/core/interchange/InterchangeReadersBench.cpp holds the real budgets).
#include "core/interchange/HtmlReader.h"
#include "core/interchange/MarkdownReader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace velmora {
namespace {

struct Cost {
  double seconds = 0;
  double peakMegabytes = 0;
  bool ok = false;
};

// Runs the work in a forked child: its peak resident size is its own.
Cost measured(const std::function<bool()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double report[2] = {seconds, ok ? 1.0 : 0.0};
    [[maybe_unused]] const ssize_t written = write(channel[1], report, sizeof report);
    _exit(0);
  }
  close(channel[1]);
  double report[2] = {0, 0};
  const ssize_t got = read(channel[0], report, sizeof report);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status)) return {};
  return {report[0], static_cast<double>(usage.ru_maxrss) / 1024.0, report[1] != 0};
}

// Sanitised builds run several times slower; the limits are about the
// algorithm (no quadratic blow-up), so they stretch with the build.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 10;
#else
constexpr double kSlowdown = 1;
#endif
constexpr double kSecondsLimit = 3.0 * kSlowdown; // budget 1 s
constexpr double kMegabytesLimit = 200; // budget 200 MB, counting the test process itself

bool keptAsText(const std::optional<ClipboardDocument>& document, QStringView adaptation) {
  return document && document->blocks.size() == 1 && document->adaptations.contains(adaptation.toString());
}

TEST(InterchangeHostileInput, DeepHtmlIsKeptAsTextQuickly) {
  struct Case {
    const char* name;
    QString html;
  };
  const Case cases[] = {
      {"400,000 nested divisions", QString("<div>").repeated(400'000) + "x"},
      {"50,000 unclosed bold tags", QString("<b>").repeated(50'000) + "x"},
      {"50,000 nested tables", QString("<table><tr><td>").repeated(50'000) + "x"},
      {"50,000 bold tags around blocks", QString("<b><div>x</b>").repeated(50'000)},
  };
  for (const Case& c : cases) {
    const Cost cost = measured([&] { return keptAsText(readHTML(c.html), Adaptations::deeplyNestedHTML); });
    EXPECT_TRUE(cost.ok) << c.name;
    EXPECT_LT(cost.seconds, kSecondsLimit) << c.name;
    EXPECT_LT(cost.peakMegabytes, kMegabytesLimit) << c.name;
  }
}

TEST(InterchangeHostileInput, RunawayMarkdownTakesTheLiteralPath) {
  const QString brackets = QString("![[]()").repeated(100'000); // 600 KB
  const Cost cost = measured([&] {
    const ClipboardDocument document = readMarkdown(brackets);
    return document.adaptations.contains(Adaptations::deepNesting.toString());
  });
  EXPECT_TRUE(cost.ok);
  EXPECT_LT(cost.seconds, kSecondsLimit);
  EXPECT_LT(cost.peakMegabytes, kMegabytesLimit);

  const QString wide = "|" + QString("a|").repeated(5000) + "\n|" + QString("-|").repeated(5000) + "\n" +
                       QString("|x\n").repeated(50'000);
  const Cost table = measured([&] {
    return readMarkdown(wide).adaptations.contains(Adaptations::deepNesting.toString());
  });
  EXPECT_TRUE(table.ok);
  EXPECT_LT(table.seconds, kSecondsLimit);
  EXPECT_LT(table.peakMegabytes, kMegabytesLimit);
}

TEST(InterchangeHostileInput, LargeOrdinaryDocumentsReadQuickly) {
  QString html;
  while (html.size() < 1'250'000)
    html += "<p>Some <b>bold</b> text with <a href=\"https://example.com/x\">a link</a> and <em>emphasis</em>.</p>"
            "<ul><li>one</li><li>two <code>x</code></li></ul><table><tr><th>a</th><th>b</th></tr>"
            "<tr><td>1</td><td>2</td></tr></table><h2>Heading</h2><blockquote>Quoted words</blockquote>";
  const Cost page = measured([&] {
    const std::optional<ClipboardDocument> document = readHTML(html);
    return document && document->blocks.size() > 10'000 && document->adaptations.empty();
  });
  EXPECT_TRUE(page.ok);
  EXPECT_LT(page.seconds, 3 * 0.5 * kSlowdown);

  QString markdown;
  while (markdown.size() < 2'000'000)
    markdown += "# Heading\n\nSome **bold** text with [a link](https://example.com/x) and *emphasis*.\n"
                "A second line with `code` and ~~strike~~.\n\n- one\n- two\n  - nested [x](https://example.com)\n"
                "- [ ] task\n\n> quoted words\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```js\nlet x = 1\n```\n\n";
  const Cost document = measured([&] {
    const ClipboardDocument read = readMarkdown(markdown);
    return read.blocks.size() > 10'000 && read.adaptations.empty();
  });
  EXPECT_TRUE(document.ok);
  EXPECT_LT(document.seconds, 3 * 0.5 * kSlowdown);
}

} // namespace
} // namespace velmora

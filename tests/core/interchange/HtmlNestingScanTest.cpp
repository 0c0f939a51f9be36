// The linear nesting scan that keeps absurdly deep HTML away from the parser:
// it must never let input that the parser nests deep slip through (checked
// against the parser's real tree on random tag soup), and must not call
// ordinary markup deep.
#include "core/interchange/HtmlNestingScan.h"
#include "core/interchange/HtmlDom.h"
#include "core/interchange/HtmlForeignContent.h"
#include "core/interchange/HtmlWriter.h"

#include "RoundTripCorpus.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

int treeDepth(const QByteArray& html) {
  const std::optional<HtmlDocument> document = HtmlDocument::parseBodyFragment(html);
  if (!document) return 0;
  int deepest = 0;
  std::vector<std::pair<HtmlNode, int>> stack{{document->body(), 0}};
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (node.isElement()) deepest = std::max(deepest, depth);
    for (std::size_t i = 0; i < node.childCount(); ++i) stack.emplace_back(node.child(i), depth + 1);
  }
  return deepest;
}

int elementCount(const QByteArray& html) {
  const std::optional<HtmlDocument> document = HtmlDocument::parseBodyFragment(html);
  if (!document) return 0;
  int elements = 0;
  std::vector<HtmlNode> stack{document->body()};
  while (!stack.empty()) {
    const HtmlNode node = stack.back();
    stack.pop_back();
    if (node.isElement()) ++elements;
    for (std::size_t i = 0; i < node.childCount(); ++i) stack.push_back(node.child(i));
  }
  return elements;
}

// The smallest limit the scan does not exceed: its estimate of the depth.
int estimate(const QByteArray& html) {
  int low = 0;
  int high = 1 << 16;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (nestsDeeperThan(html, middle))
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

QByteArray tagSoup(std::mt19937& rng, int tokens) {
  static const char* const kTags[] = {
      "div",   "p",    "b",    "i",    "a",      "li",      "ul",       "ol",      "table", "tr",         "td", "th",
      "tbody", "span", "svg",  "path", "math",   "select",  "option",   "button",  "h1",    "h2",         "dd", "dt",
      "form",  "pre",  "nobr", "em",   "strong", "caption", "colgroup", "section", "font",  "blockquote", "mi"};
  static const char* const kVoids[] = {"br", "img", "hr", "input", "col", "meta", "wbr"};
  std::uniform_int_distribution<int> pick(0, 99);
  QByteArray html;
  for (int t = 0; t < tokens; ++t) {
    const int roll = pick(rng);
    const char* tag = kTags[rng() % std::size(kTags)];
    if (roll < 45)
      html += QByteArray("<") + tag +
              (roll < 5    ? " class=x/>"
               : roll < 15 ? " id=" + QByteArray::number(t) + ">"
                           : ">");
    else if (roll < 75)
      html += QByteArray("</") + tag + ">";
    else if (roll < 80)
      html += QByteArray("<") + kVoids[rng() % std::size(kVoids)] + ">";
    else if (roll < 82)
      html += "<script>a<b></script>";
    else if (roll < 84)
      html += "<!-- <div> -->";
    else
      html += "text ";
  }
  return html;
}

TEST(HtmlNestingScan, NeverFallsFarBelowTheParsersDepth) {
  std::mt19937 rng(7);
  for (int sample = 0; sample < 2000; ++sample) {
    const QByteArray html = withoutForeignContent(tagSoup(rng, 60 + static_cast<int>(rng() % 600)));
    const int real = treeDepth(html);
    const int estimated = estimate(html);
    ASSERT_GE(2 * estimated + 8, real) << "sample " << sample << ": " << html.toStdString();
  }
}

// The parser reopens formatting elements closed around later text; the
// estimate of the elements it makes must not fall far below the real count
// (it misses a few of the table's fix-ups, a few elements a tag at most).
TEST(HtmlNestingScan, NeverFallsFarBelowTheParsersElements) {
  std::mt19937 rng(11);
  for (int sample = 0; sample < 1500; ++sample) {
    const QByteArray html = withoutForeignContent(tagSoup(rng, 60 + static_cast<int>(rng() % 600)));
    const qsizetype real = elementCount(html);
    const qsizetype estimated = estimateHtmlParse(html).elements;
    ASSERT_GE(3 * estimated + 16, real) << "sample " << sample << ": " << html.toStdString();
    // What the scan lets through, the parser makes in the input's measure.
    if (!htmlParseExceeds(html, 1500)) {
      ASSERT_LE(real, 3 * htmlElementBudget(html.size()) + 16);
    }
  }
}

QByteArray reopeningFormatting(int formatting, int pieces, bool alike) {
  QByteArray html = "<div>";
  for (int i = 0; i < formatting; ++i) html += alike ? QByteArray("<b id=1>") : "<b id=" + QByteArray::number(i) + ">";
  html += "</div>";
  return html + QByteArray("<div>x</div>").repeated(pieces);
}

TEST(HtmlNestingScan, FormattingReopenedAtEveryPieceOfTextIsCaught) {
  const struct {
    QByteArray html;
    bool exceeds;
  } cases[] = {
      {reopeningFormatting(1400, 2000, false), true}, // ≈ 38 KB making 2.8 million elements
      {reopeningFormatting(2000, 6000, false), true}, // ≈ 99 KB
      {"<table><td>" + reopeningFormatting(1400, 2000, false), true},
      // Three alike at most: the parser drops the oldest of four.
      {reopeningFormatting(1400, 2000, true), false},
      // A cell bounds what reopens inside it.
      {"<b id=1><b id=2><table><tr>" + QByteArray("<td>x</td>").repeated(4000) + "</table>", false},
      // Closed where it opened, nothing reopens.
      {QByteArray("<div><b id=3>x</b></div>").repeated(3000) + QByteArray("<div>x</div>").repeated(3000), false},
      // An end tag outside leaves the list: nothing reopens after it.
      {reopeningFormatting(1400, 0, false) + QByteArray("</b>").repeated(1400) +
           QByteArray("<div>x</div>").repeated(2000),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(htmlParseExceeds(c.html, 1500), c.exceeds) << c.html.left(120).toStdString();
    if (!c.exceeds) {
      EXPECT_LE(elementCount(c.html), htmlElementBudget(c.html.size())) << c.html.left(120).toStdString();
    }
  }
}

TEST(HtmlNestingScan, OrdinaryMarkupIsNotCalledDeep) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const QByteArray html = writeHTML(testing::RoundTripCorpus(testing::Dialect::html, seed).document()).toUtf8();
    EXPECT_LE(estimate(html), treeDepth(html) + 1) << html.toStdString();
    EXPECT_FALSE(htmlParseExceeds(html, 1500)) << html.toStdString();
  }
  // Sloppy markup whose implied end tags keep it flat.
  for (const char* html :
       {"<p>a<p>b", "<ul><li>a<li>b<li>c</ul>", "<table><tr><td>a<td>b<tr><td>c</table>",
        "<dl><dt>a<dd>b<dt>c<dd>d</dl>", "<select><option>a<option>b</select>", "<a>x<a>y<a>z", "<h1>a<h2>b"}) {
    QByteArray repeated;
    for (int i = 0; i < 2000; ++i) repeated += html;
    EXPECT_FALSE(nestsDeeperThan(repeated, 40)) << html;
    EXPECT_FALSE(htmlParseExceeds(repeated, 40)) << html;
  }
}

TEST(HtmlNestingScan, DeepMarkupIsCaughtWithoutParsing) {
  EXPECT_TRUE(nestsDeeperThan(QByteArray("<div>").repeated(2000), 1500));
  EXPECT_TRUE(nestsDeeperThan(QByteArray("<b><div>x</b>").repeated(2000), 1500));
  EXPECT_TRUE(nestsDeeperThan(QByteArray("<table><tr><td>").repeated(600), 1500));
  EXPECT_FALSE(nestsDeeperThan(QByteArray("<div>").repeated(1000) + QByteArray("</div>").repeated(1000), 1500));
  // Tags inside raw text and comments are not tags.
  EXPECT_FALSE(nestsDeeperThan("<script>" + QByteArray("<div>").repeated(3000) + "</script>", 1500));
  EXPECT_FALSE(nestsDeeperThan("<!--" + QByteArray("<div>").repeated(3000) + "-->", 1500));
  EXPECT_FALSE(nestsDeeperThan("<p title='" + QByteArray("<div>").repeated(3000) + "'>", 1500));
}

} // namespace
} // namespace velmora

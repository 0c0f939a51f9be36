/*
 * Checks the HTML written for blocks and for marked inline text by comparing the whole output,
 * character for character, with the expected string, so a changed attribute order or an added
 * space fails a case. Small builders make the blocks, media, table styles and marks, and tables of
 * cases pair them with their HTML. The block cases state only the body, and one helper adds the
 * opening and closing that every written document shares. Inline cases compare the bare result.
 * The date chip has a test of its own because its label depends on a locale.
 */
#include "core/interchange/HtmlWriter.h"
#include "core/interchange/HtmlInlineWriter.h"
#include "tests/core/interchange/WriterTesting.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing_blocks;

namespace {

// Starts every written document. It also turns up inside a toggle's expected HTML, where the
// descendants are written as a document of their own.
const QString kMeta = QStringLiteral("<meta charset=\"utf-8\"><div>");
// Used both by the attachment builder and in the expected link of the file case, so the two stay
// equal if it is changed.
const QString kImageAsset = QString(64, u'a');

// Closes the division that the opening leaves open. With an empty body this is the full output for
// a document without blocks.
QString fragment(const QString& body) {
  return kMeta + body + QStringLiteral("</div>");
}

struct HtmlCase {
  const char* name;
  std::vector<Block> blocks;
  QString body; // between <meta charset="utf-8"><div> and </div>
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the case
// type. Without it a failing case would be printed as raw bytes and not by name.
void PrintTo(const HtmlCase& c, std::ostream* os) {
  *os << c.name;
}

class HtmlWriterCases : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlWriterCases, WritesTheFragment) {
  EXPECT_EQ(writeHTML(GetParam().blocks), fragment(GetParam().body));
}

Block checkedTodo() {
  Block b = block(BlockKind::todo, QStringLiteral("done"));
  b.checked = true;
  return b;
}

// No language is a case of its own: the writer still puts out a class, a bare "language-".
Block codeBlock(QString text, std::optional<QString> language) {
  Block b = block(BlockKind::code, std::move(text));
  b.setCodeLanguage(std::move(language));
  return b;
}

// Rows may differ in length, and the writer does not pad them. Leaving out the style does not mean
// a table without headers: the first row is then written as th cells.
Block tableBlock(std::vector<std::vector<QString>> cells, std::optional<SimpleTableStyle> style = std::nullopt) {
  Block b = block(BlockKind::table);
  b.cells = std::move(cells);
  b.tablePresentation = std::move(style);
  return b;
}

// Sets nothing but the widths, so the header flags keep their defaults, which the expected HTML
// shows as a header row.
SimpleTableStyle pointWidths(std::vector<double> points) {
  SimpleTableStyle style;
  style.columnPointWidths = std::move(points);
  return style;
}

// The widths are weights, not percentages: 1 and 3 are written as 25.0% and 75.0%. The header row
// is switched off so that a header column can be seen by itself.
SimpleTableStyle relativeWidths(std::vector<double> widths, bool headerColumn) {
  SimpleTableStyle style;
  style.headerRow = false;
  style.headerColumn = headerColumn;
  style.columnWidths = std::move(widths);
  return style;
}

// The block's text serves as the caption. Passing no media makes a figure whose attributes and
// address are all written empty.
Block figure(BlockKind kind, QString caption, std::optional<WritingMedia> media) {
  Block b = block(kind, std::move(caption));
  b.media = std::move(media);
  return b;
}

// Describes a file held as an asset: no remote address is set, so the writer links to a path built
// from the asset and the name. Without a byte count data-bytes is written empty.
WritingMedia attachment(QString name, QString mime, std::optional<std::int64_t> bytes) {
  WritingMedia media;
  media.assetID = kImageAsset;
  media.name = std::move(name);
  media.mimeType = std::move(mime);
  media.byteCount = bytes;
  return media;
}

// Spells out long runs of tags in the expected HTML; zero times gives an empty string.
QString repeated(const QString& text, int times) {
  QString result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// In the jump case, a bullet at 0 and a number at 3 need lists at levels 1 and 2 that have no
// block of their own, so these become plain ul items. In the capped case the bullet at 40 opens
// only 32 more lists, 33 in all. The paragraphs at 35 and 40 close none of them, because their
// real indents lie beyond every open level; an indent cut to 32 would close the innermost list and
// move them out of b's item.
INSTANTIATE_TEST_SUITE_P(
    Lists, HtmlWriterCases,
    ::testing::Values(
        HtmlCase{"worked example",
                 {block(BlockKind::bullet, QStringLiteral("A")), block(BlockKind::bullet, QStringLiteral("B"), 1),
                  block(BlockKind::numbered, QStringLiteral("C")), block(BlockKind::paragraph, QStringLiteral("D"))},
                 QStringLiteral("<ul><li>A<ul><li>B</li></ul></li></ul><ol><li>C</li></ol><p>D</p>")},
        HtmlCase{"empty", {}, QString()},
        HtmlCase{
            "indented paragraph without a list",
            {block(BlockKind::paragraph, QStringLiteral("a")), block(BlockKind::paragraph, QStringLiteral("b"), 2)},
            QStringLiteral("<p>a</p><div class=\"indented\"><div class=\"indented\"><p>b</p></div></div>")},
        HtmlCase{"deeper paragraph lands inside the item",
                 {block(BlockKind::bullet, QStringLiteral("a")), block(BlockKind::paragraph, QStringLiteral("b"), 1)},
                 QStringLiteral("<ul><li>a<div class=\"indented\"><p>b</p></div></li></ul>")},
        HtmlCase{"bullets then numbers at one level make two lists",
                 {block(BlockKind::bullet, QStringLiteral("a")), block(BlockKind::numbered, QStringLiteral("b")),
                  block(BlockKind::numbered, QStringLiteral("c"))},
                 QStringLiteral("<ul><li>a</li></ul><ol><li>b</li><li>c</li></ol>")},
        HtmlCase{"a jump of three levels opens plain lists between",
                 {block(BlockKind::bullet, QStringLiteral("a")), block(BlockKind::numbered, QStringLiteral("b"), 3)},
                 QStringLiteral("<ul><li>a<ul><li><ul><li><ol><li>b</li></ol></li></ul></li></ul></li></ul>")},
        HtmlCase{"common indent is removed",
                 {block(BlockKind::bullet, QStringLiteral("a"), 2), block(BlockKind::todo, QStringLiteral("b"), 2)},
                 QStringLiteral("<ul><li>a</li><li><input type=\"checkbox\" disabled>b</li></ul>")},
        HtmlCase{"checked to-do",
                 {checkedTodo()},
                 QStringLiteral("<ul><li><input type=\"checkbox\" disabled checked>done</li></ul>")},
        HtmlCase{"nesting is capped at 32 but closing compares the real indent",
                 {block(BlockKind::bullet, QStringLiteral("a")), block(BlockKind::bullet, QStringLiteral("b"), 40),
                  block(BlockKind::paragraph, QStringLiteral("c"), 35),
                  block(BlockKind::paragraph, QStringLiteral("d"), 40)},
                 QStringLiteral("<ul><li>a") + repeated(QStringLiteral("<ul><li>"), 32) +
                     QStringLiteral("b<p>c</p><p>d</p>") + repeated(QStringLiteral("</li></ul>"), 33)},
        HtmlCase{
            "deep paragraph without lists gets at most 32 wrappers",
            {block(BlockKind::paragraph, QStringLiteral("a")), block(BlockKind::paragraph, QStringLiteral("b"), 40)},
            QStringLiteral("<p>a</p>") + repeated(QStringLiteral("<div class=\"indented\">"), 32) +
                QStringLiteral("<p>b</p>") + repeated(QStringLiteral("</div>"), 32)}));

// Descendants of a toggle lose their common indent: x at 1 and y at 2 become 0 and 1, so y sits in
// one plain list. They are written inside details and not again after it. Short rows stay short,
// and an empty one is still a tr. A point width of 10 is unusable and leaves no colgroup. A file's
// name is escaped in two ways: as HTML in attributes and text, but percent-encoded in the link,
// where even the dot becomes %2E.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HtmlWriterCases,
    ::testing::Values(
        HtmlCase{"text kinds",
                 {block(BlockKind::heading1, QStringLiteral("h")), block(BlockKind::heading3, QStringLiteral("k")),
                  block(BlockKind::quote, QStringLiteral("q")), block(BlockKind::callout, QStringLiteral("c")),
                  block(BlockKind::divider)},
                 QStringLiteral("<h1>h</h1><h3>k</h3><blockquote>q</blockquote><aside>c</aside><hr>")},
        HtmlCase{"code keeps line separators and escapes its text",
                 {codeBlock(QStringLiteral("a < b\u2028\"c\""), std::nullopt),
                  codeBlock(QStringLiteral("x"), QStringLiteral("js"))},
                 QStringLiteral("<pre><code class=\"language-\">a &lt; b\u2028&quot;c&quot;</code></pre>"
                                "<pre><code class=\"language-js\">x</code></pre>")},
        HtmlCase{"toggle holds its descendants once",
                 {block(BlockKind::toggle, QStringLiteral("T")), block(BlockKind::paragraph, QStringLiteral("x"), 1),
                  block(BlockKind::bullet, QStringLiteral("y"), 2),
                  block(BlockKind::paragraph, QStringLiteral("after"))},
                 QStringLiteral("<details open><summary>T</summary><meta charset=\"utf-8\"><div><p>x</p>"
                                "<ul><li><ul><li>y</li></ul></li></ul></div></details><p>after</p>")},
        HtmlCase{"equation and contents",
                 {block(BlockKind::equation, QStringLiteral("a<b")), block(BlockKind::contents)},
                 QStringLiteral("<div data-velmora-equation=\"true\">a&lt;b</div>"
                                "<div data-velmora-contents=\"true\">Table of contents</div>")},
        HtmlCase{"table without presentation",
                 {tableBlock({{QStringLiteral("a"), QStringLiteral("b")},
                              {QStringLiteral("a < b"), QStringLiteral("x\u2028y")},
                              {}})},
                 QStringLiteral("<table><tr><th>a</th><th>b</th></tr><tr><td>a &lt; b</td><td>x<br>y</td></tr>"
                                "<tr></tr></table>")},
        HtmlCase{
            "table with point widths",
            {tableBlock({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}}, pointWidths({120, 200}))},
            QStringLiteral("<table><colgroup><col style=\"width:120.0px\"><col style=\"width:200.0px\"></colgroup>"
                           "<tr><th>a</th><th>b</th></tr><tr><td>c</td></tr></table>")},
        HtmlCase{"table with relative widths and a header column",
                 {tableBlock({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c"), QStringLiteral("d")}},
                             relativeWidths({1, 3}, true))},
                 QStringLiteral("<table><colgroup><col style=\"width:25.0%\"><col style=\"width:75.0%\"></colgroup>"
                                "<tr><th>a</th><td>b</td></tr><tr><th>c</th><td>d</td></tr></table>")},
        HtmlCase{"table with unusable point widths and no relative ones",
                 {tableBlock({{QStringLiteral("a")}}, pointWidths({10}))},
                 QStringLiteral("<table><tr><th>a</th></tr></table>")},
        HtmlCase{"image without media",
                 {figure(BlockKind::image, QString(), std::nullopt)},
                 QStringLiteral("<figure data-velmora-media=\"image\" data-name=\"\" data-mime=\"\" data-bytes=\"\">"
                                "<img src=\"\" alt=\"\"><figcaption></figcaption></figure>")},
        HtmlCase{"file attachment",
                 {figure(BlockKind::file, QStringLiteral("see"),
                         attachment(QStringLiteral("a & b.pdf"), QStringLiteral("application/pdf"), 12))},
                 QStringLiteral("<figure data-velmora-media=\"file\" data-name=\"a &amp; b.pdf\" "
                                "data-mime=\"application/pdf\" data-bytes=\"12\"><a href=\"attachments/") +
                     kImageAsset +
                     QStringLiteral("/a%20%26%20b%2Epdf\">a &amp; b.pdf</a><figcaption>see</figcaption></figure>")},
        HtmlCase{"remote video",
                 {figure(BlockKind::video, QString(),
                         WritingMedia{std::nullopt, QStringLiteral("https://v.example/a?x=1&y=2"), QStringLiteral("a"),
                                      QStringLiteral("video/mp4"), std::nullopt, 10, 10})},
                 QStringLiteral("<figure data-velmora-media=\"video\" data-name=\"a\" data-mime=\"video/mp4\" "
                                "data-bytes=\"\"><video controls src=\"https://v.example/a?x=1&amp;y=2\"></video>"
                                "<figcaption></figcaption></figure>")}));

// ---- inline HTML

struct InlineHtmlCase {
  const char* name;
  QString text;
  // Starts and lengths count characters of the text. Marks may overlap, be empty or reach past the
  // end, and some cases do this on purpose.
  std::vector<TextMark> marks;
  QString html;
};

// The same printing hook for the inline cases; each parameter type needs its own overload.
void PrintTo(const InlineHtmlCase& c, std::ostream* os) {
  *os << c.name;
}

class InlineHtmlCases : public ::testing::TestWithParam<InlineHtmlCase> {};

// The empty last argument names no locale. That does no harm here because no case in the table
// holds a date chip, whose label would depend on it.
TEST_P(InlineHtmlCases, WritesInlineHTML) {
  EXPECT_EQ(inlineHTML(GetParam().text, GetParam().marks, {}), GetParam().html);
}

// Sets the styles in the order in which the writer nests them, from code on the inside to the link
// on the outside, so the expected HTML can be read against this list backwards.
TextMark allStyles(std::int64_t start, std::int64_t length) {
  TextMark mark = span(start, length);
  mark.code = true;
  mark.italic = true;
  mark.bold = true;
  mark.underline = true;
  mark.strikethrough = true;
  mark.color = WritingColor::red;
  mark.highlight = WritingColor::yellow;
  // Has an ampersand, to show that the address is escaped inside the attribute.
  mark.link = QStringLiteral("https://x.example/?a=1&b=2");
  return mark;
}

// Covers exactly the second character, so the text of a case must have its object replacement
// character there, after one ordinary letter. Without a title the writer makes one from the
// address.
TextMark linkChip(std::optional<QString> title, QString url) {
  TextMark mark = span(1, 1);
  mark.linkMention = LinkMention{std::move(url), std::move(title)};
  return mark;
}

// Text is cut wherever a mark starts or ends, and each piece gets complete tags: bold on 0 to 2
// and italic on 1 to 3 turn "abc" into three pieces, with b in both styles. A mark running past
// the end is dropped whole, not shortened: bold from 1 for 5 leaves "ab" plain. A chip without a
// title shows the last part of its address with hyphens and underscores as spaces. A refused
// address loses the link but keeps the words, still escaped.
INSTANTIATE_TEST_SUITE_P(
    Inline, InlineHtmlCases,
    ::testing::Values(
        InlineHtmlCase{"empty", QString(), {bold(0, 1)}, QString()},
        InlineHtmlCase{"escaping and line breaks",
                       QStringLiteral("a<b>&\"c' d\u2028e\nf"),
                       {},
                       QStringLiteral("a&lt;b&gt;&amp;&quot;c' d<br>e<br>f")},
        InlineHtmlCase{"bold italic link",
                       QStringLiteral("text"),
                       {bold(0, 4), italic(0, 4), linked(0, 4, QStringLiteral("https://x.example"))},
                       QStringLiteral("<a href=\"https://x.example\"><strong><em>text</em></strong></a>")},
        InlineHtmlCase{
            "every style in its nesting order",
            QStringLiteral("x"),
            {allStyles(0, 1)},
            QStringLiteral("<a href=\"https://x.example/?a=1&amp;b=2\"><mark data-velmora-highlight=\"yellow\">"
                           "<span data-velmora-color=\"red\" style=\"color:red\"><s><u><strong><em><code>x"
                           "</code></em></strong></u></s></span></mark></a>")},
        InlineHtmlCase{"overlapping marks cut segments",
                       QStringLiteral("abc"),
                       {bold(0, 2), italic(1, 2)},
                       QStringLiteral("<strong>a</strong><strong><em>b</em></strong><em>c</em>")},
        InlineHtmlCase{"refused link stays text",
                       QStringLiteral("word"),
                       {linked(0, 4, QStringLiteral("word"))},
                       QStringLiteral("word")},
        InlineHtmlCase{
            "mark past the end is ignored", QStringLiteral("ab"), {bold(1, 5), span(0, 0)}, QStringLiteral("ab")},
        InlineHtmlCase{"link chip without title",
                       QStringLiteral("a\uFFFCb"),
                       {linkChip(std::nullopt, QStringLiteral("https://x.example/my-page_one"))},
                       QStringLiteral("a<a href=\"https://x.example/my-page_one\">my page one</a>b")},
        InlineHtmlCase{"link chip with a refused address",
                       QStringLiteral("a\uFFFC"),
                       {linkChip(QStringLiteral("T<"), QStringLiteral("file:///x"))},
                       QStringLiteral("aT&lt;")}));

// Fixes both the locale and the chip's time zone, so the label does not vary with the machine that
// runs the test.
TEST(InlineHtml, DateChipReadsAsItsLabelInTheGivenLocale) {
  TextMark chip = span(0, 1);
  chip.dateMention = DateMention{QStringLiteral("D1"), 0, false, QStringLiteral("UTC")};
  // The chip's zero reads as the first day of 2001, so its time counts from there and not from
  // 1970. The label replaces the placeholder character and gets no tag around it.
  EXPECT_EQ(inlineHTML(QStringLiteral("\uFFFC"), {chip}, {QLocale(QLocale::English, QLocale::UnitedStates)}),
            QStringLiteral("Jan 1, 2001"));
}

} // namespace

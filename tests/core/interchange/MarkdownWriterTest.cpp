/*
 * Pins the exact Markdown written for blocks and for marked text, comparing whole strings so that
 * a changed space or line break fails. One suite passes block lists to writeMarkdown, the other
 * passes a text, its marks and a table flag to writeInlineMarkdown. The small builders between the
 * suites supply blocks, media records and marks. The inline cases come in two groups: the first
 * expects Markdown delimiters, the second mostly HTML tags, for styles or positions that
 * delimiters cannot carry. In all inputs U+2028 is a line break inside one block, and mark offsets
 * count UTF-16 units.
 */
#include "core/interchange/MarkdownWriter.h"
#include "core/interchange/MarkdownInlineWriter.h"
#include "tests/core/interchange/WriterTesting.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing_blocks;

namespace {

struct MarkdownCase {
  // A free phrase is fine here: the suites are instantiated without a name generator, so gtest
  // numbers the cases and this text appears through PrintTo.
  const char* name;
  // A flat list in document order, where indent alone expresses nesting. A block at indent 1 after
  // a toggle is its child, and the next block at indent 0 ends the toggle.
  std::vector<Block> blocks;
  // The expected text has no line feed at its end. An empty list and a table without rows both
  // give an empty string.
  QString markdown;
};

// gtest finds this overload through the namespace of the argument, so it has to stay in the
// namespace of the type. Without it a failure would print the raw bytes of the case.
void PrintTo(const MarkdownCase& c, std::ostream* os) {
  *os << c.name;
}

class MarkdownWriterCases : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(MarkdownWriterCases, WritesTheMarkdown) {
  EXPECT_EQ(writeMarkdown(GetParam().blocks), GetParam().markdown);
}

Block todo(QString text, std::int64_t indent, bool checked) {
  Block b = block(BlockKind::todo, std::move(text), indent);
  b.checked = checked;
  return b;
}

// No language gives a bare fence, while "js" is written right after the opening backticks.
Block fencedCode(QString text, std::optional<QString> language = std::nullopt) {
  Block b = block(BlockKind::code, std::move(text));
  b.setCodeLanguage(std::move(language));
  return b;
}

// Rows may differ in length. The writer fills short ones up, so a second row of one cell under a
// two-column header ends in an empty cell.
Block pipeTable(std::vector<std::vector<QString>> cells) {
  Block b = block(BlockKind::table);
  b.cells = std::move(cells);
  return b;
}

// Without a record the block has no media at all, and an image with no caption either is written
// as "![Image](<>)". With a record, the name stored there fills in for an empty caption.
Block mediaBlock(BlockKind kind, QString caption, std::optional<WritingMedia> record) {
  Block b = block(kind, std::move(caption));
  b.media = std::move(record);
  return b;
}

// The type and byte count are fixed, which is why the audio case below expects "image/png" and 5
// in its attributes. There is no attachment, so the address has to come from the URL.
WritingMedia remote(QString url, QString name) {
  return WritingMedia{std::nullopt, std::move(url), std::move(name), QStringLiteral("image/png"), 5,
                      std::nullopt, std::nullopt};
}

// An indent level is four spaces. A paragraph gets them after a shallower list item, where they
// keep it inside that item, but not after a heading, where Markdown would read them as indented
// code. Numbering runs on across deeper items: "a" is 1 and "b" is 2 despite the bullet between
// them. The second line of a to-do at indent 1 starts with ten spaces, four for the level and six
// for "- [ ] ". Text with three backticks in a row needs a fence of four. The line feed ending "z"
// is not doubled before the closing fence.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MarkdownWriterCases,
    ::testing::Values(
        MarkdownCase{"empty", {}, QString()},
        MarkdownCase{"list items follow each other, other blocks get a blank line",
                     {block(BlockKind::paragraph, QStringLiteral("P")), block(BlockKind::bullet, QStringLiteral("A")),
                      block(BlockKind::numbered, QStringLiteral("B")),
                      block(BlockKind::paragraph, QStringLiteral("Q"))},
                     QStringLiteral("P\n\n- A\n1. B\n\nQ")},
        MarkdownCase{"ordinals count on across deeper items",
                     {block(BlockKind::numbered, QStringLiteral("a")), block(BlockKind::bullet, QStringLiteral("x"), 1),
                      block(BlockKind::numbered, QStringLiteral("b")), todo(QStringLiteral("t"), 1, true)},
                     QStringLiteral("1. a\n    - x\n2. b\n    - [x] t")},
        MarkdownCase{
            "paragraph after a shallower item is padded",
            {block(BlockKind::bullet, QStringLiteral("a")), block(BlockKind::paragraph, QStringLiteral("b"), 1)},
            QStringLiteral("- a\n\n    b")},
        MarkdownCase{
            "paragraph after a heading is not padded",
            {block(BlockKind::heading1, QStringLiteral("h")), block(BlockKind::paragraph, QStringLiteral("b"), 1)},
            QStringLiteral("# h\n\nb")},
        MarkdownCase{
            "to-do continuation lines align under the text",
            {block(BlockKind::paragraph, QStringLiteral("p")), todo(QStringLiteral("first\u2028second"), 1, false)},
            QStringLiteral("p\n\n    - [ ] first  \n          second")},
        MarkdownCase{"empty item keeps its marker",
                     {block(BlockKind::bullet), block(BlockKind::heading2, QStringLiteral("h"))},
                     QStringLiteral("- \n\n## h")},
        MarkdownCase{
            "quote and callout prefix every line",
            {block(BlockKind::quote, QStringLiteral("a\u2028b")), block(BlockKind::callout, QStringLiteral("c"))},
            QStringLiteral("> a  \n> b\n\n> [!NOTE]\n> c")},
        MarkdownCase{"code fences outrun the backticks inside",
                     {fencedCode(QStringLiteral("a ``` b")),
                      fencedCode(QStringLiteral("x\u2028y"), QStringLiteral("js")), fencedCode(QStringLiteral("z\n"))},
                     QStringLiteral("````\na ``` b\n````\n\n```js\nx\ny\n```\n\n```\nz\n```")},
        MarkdownCase{"table pads short rows and always has a header row",
                     {pipeTable({{QStringLiteral("a|b"), QStringLiteral("c")}, {QStringLiteral("x\u2028y")}})},
                     QStringLiteral("| a\\|b | c |\n| --- | --- |\n| x<br>y |  |")},
        MarkdownCase{"table without rows", {pipeTable({})}, QString()},
        MarkdownCase{"image without media and text",
                     {mediaBlock(BlockKind::image, QString(), std::nullopt)},
                     QStringLiteral("![Image](<>)")},
        MarkdownCase{"image named by its media",
                     {mediaBlock(BlockKind::image, QString(),
                                 remote(QStringLiteral("https://x.example/a b.png"), QStringLiteral("a_b.png")))},
                     QStringLiteral("![a\\_b.png](<https://x.example/a%20b.png>)")},
        MarkdownCase{"other media are one line of HTML",
                     {mediaBlock(BlockKind::audio, QStringLiteral("c"),
                                 remote(QStringLiteral("https://x.example/s"), QStringLiteral("s")))},
                     QStringLiteral("<div><figure data-velmora-media=\"audio\" data-name=\"s\" data-mime=\"image/png\" "
                                    "data-bytes=\"5\"><audio controls src=\"https://x.example/s\"></audio>"
                                    "<figcaption>c</figcaption></figure></div>")},
        MarkdownCase{
            "equation, divider and contents",
            {block(BlockKind::equation, QStringLiteral("E=mc^2")), block(BlockKind::divider),
             block(BlockKind::contents)},
            QStringLiteral("$$\nE=mc^2\n$$\n\n---\n\n<div data-velmora-contents=\"true\">Table of contents</div>")},
        MarkdownCase{
            "toggle is one HTML line holding its children",
            {block(BlockKind::toggle, QStringLiteral("T")), block(BlockKind::paragraph, QStringLiteral("c"), 1),
             block(BlockKind::paragraph, QStringLiteral("after"))},
            QStringLiteral("<div><details open><summary>T</summary><div><p>c</p></div></details></div>\n\nafter")},
        // A blank line would end the HTML block in the middle of the toggle.
        MarkdownCase{"line feeds inside an embedded HTML line are references",
                     {block(BlockKind::toggle, QStringLiteral("T")),
                      block(BlockKind::code, QStringLiteral("a\n\nb"), 1),
                      block(BlockKind::equation, QStringLiteral("x\r\ny"), 1)},
                     QStringLiteral("<div><details open><summary>T</summary><div><pre><code class=\"language-\">"
                                    "a&#10;&#10;b</code></pre><div data-velmora-equation=\"true\">x&#13;&#10;y</div>"
                                    "</div></details></div>")}));

// ---- inline Markdown

struct InlineMarkdownCase {
  const char* name;
  QString text;
  std::vector<TextMark> marks;
  bool table;
  QString markdown;
};

void PrintTo(const InlineMarkdownCase& c, std::ostream* os) {
  *os << c.name;
}

class InlineMarkdownCases : public ::testing::TestWithParam<InlineMarkdownCase> {};

TEST_P(InlineMarkdownCases, WritesInlineMarkdown) {
  // The flag asks for text that fits in a table cell, which must stay on one source line: breaks
  // become "<br>" instead of two spaces and a line feed, and pipes are escaped so that they do not
  // split the cell.
  EXPECT_EQ(writeInlineMarkdown(GetParam().text, GetParam().marks, GetParam().table), GetParam().markdown);
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything. It covers
// styles that have no builder of their own, by changing a bare span after it is made.
TextMark styled(std::int64_t start, std::int64_t length, void (*style)(TextMark&)) {
  TextMark mark = span(start, length);
  style(mark);
  return mark;
}

// Combines styles that Markdown delimiters can express. Adding underline, color or highlight here
// would switch the output to HTML tags and defeat the nesting case that uses it.
TextMark everything(std::int64_t start, std::int64_t length) {
  return styled(start, length, [](TextMark& m) {
    m.bold = true;
    m.italic = true;
    m.strikethrough = true;
    m.link = QStringLiteral("https://x.example");
  });
}

// Escapes appear where the text would otherwise be read as syntax. "2023." at a line start would
// open a list, but "4.5" would not, since a digit follows the point. "&amp;" is a character
// reference and gets its ampersand escaped; "AT&T" and "&x" are not. Bold over the first three
// characters of " a  b" covers " a ", yet the asterisks hug the "a", because a delimiter beside a
// space on its inner side does not work. A code span takes one backtick more than the longest run
// inside, plus a space at both ends if the text itself starts or ends with one.
INSTANTIATE_TEST_SUITE_P(
    Markdown, InlineMarkdownCases,
    ::testing::Values(
        InlineMarkdownCase{"punctuation is escaped",
                           QStringLiteral("a*b_[c]<d>~e`\\"),
                           {},
                           false,
                           QStringLiteral("a\\*b\\_\\[c\\]\\<d\\>\\~e\\`\\\\")},
        InlineMarkdownCase{"only character references get their ampersand escaped",
                           QStringLiteral("&amp; AT&T &#12; &x"),
                           {},
                           false,
                           QStringLiteral("&amp;amp; AT&T &amp;#12; &x")},
        InlineMarkdownCase{"line starts are escaped",
                           QStringLiteral("# not a heading\u2028  - item\u2028+\u2028> q"),
                           {},
                           false,
                           QStringLiteral("\\# not a heading  \n  \\- item  \n\\+  \n\\> q")},
        InlineMarkdownCase{"numbers at line start are escaped",
                           QStringLiteral("1. not a list\u20282023. Year\u20283)\u20284.5"),
                           {},
                           false,
                           QStringLiteral("1\\. not a list  \n2023\\. Year  \n3\\)  \n4.5")},
        InlineMarkdownCase{
            "bold word part stays Markdown", QStringLiteral("bold"), {bold(0, 2)}, false, QStringLiteral("**bo**ld")},
        InlineMarkdownCase{"styles nest bold, italic, strike, link",
                           QStringLiteral("x"),
                           {everything(0, 1)},
                           false,
                           QStringLiteral("[~~***x***~~](<https://x.example>)")},
        InlineMarkdownCase{"white space stays outside the delimiters",
                           QStringLiteral(" a  b"),
                           {bold(0, 3)},
                           false,
                           QStringLiteral(" **a**  b")},
        InlineMarkdownCase{"each line is styled on its own",
                           QStringLiteral("a\u2028b"),
                           {bold(0, 3)},
                           false,
                           QStringLiteral("**a**  \n**b**")},
        InlineMarkdownCase{"code spans outrun inner backticks",
                           QStringLiteral("`x` and a``b"),
                           {styled(0, 3, [](TextMark& m) { m.code = true; }), styled(8, 4,
                                                                                     [](TextMark& m) {
                                                                                       m.code = true;
                                                                                       // Bold has to go outside the backticks, since
                                                                                       // asterisks within a code span are literal text. The
                                                                                       // inner run of two backticks calls for three around
                                                                                       // it.
                                                                                       m.bold = true;
                                                                                     })},
                           false,
                           QStringLiteral("`` `x` `` and **```a``b```**")},
        InlineMarkdownCase{
            "every link is written, even one the link check refuses",
            QStringLiteral("w t"),
            {linked(0, 1, QStringLiteral("word")), linked(2, 1, QStringLiteral("https://x.example/a b\\<>&"))},
            false,
            QStringLiteral("[w](<word>) [t](<https://x.example/a%20b%5C%3C%3E&amp;>)")},
        InlineMarkdownCase{"pipes in a table cell",
                           QStringLiteral("a|b\u2028`|`"),
                           {styled(4, 3, [](TextMark& m) { m.code = true; })},
                           true,
                           QStringLiteral("a\\|b<br>`` `\\|` ``")}));

// Two styles that meet inside a word would put their asterisks side by side, where they can be
// read in more than one way, so tags are used; with a space between them Markdown is enough. A
// link over characters 1 and 2 of a bold word of four cuts the bold into three pieces, with the
// link outside the bold in the middle one. Angle brackets become "&lt;" and "&gt;" in this form,
// not backslash escapes. In a table cell a pipe becomes "&#124;", so that it cannot end the cell.
INSTANTIATE_TEST_SUITE_P(
    Html, InlineMarkdownCases,
    ::testing::Values(
        InlineMarkdownCase{"bold then italic inside a word",
                           QStringLiteral("bold"),
                           {bold(0, 2), italic(2, 2)},
                           false,
                           QStringLiteral("<strong>bo</strong><em>ld</em>")},
        InlineMarkdownCase{"a link inside a bold word",
                           QStringLiteral("bold"),
                           {bold(0, 4), linked(1, 2, QStringLiteral("https://x.example"))},
                           false,
                           QStringLiteral("<strong>b</strong><a href=\"https://x.example\"><strong>ol</strong></a>"
                                          "<strong>d</strong>")},
        InlineMarkdownCase{"a style change at a space stays Markdown",
                           QStringLiteral("a b"),
                           {bold(0, 1), italic(2, 1)},
                           false,
                           QStringLiteral("**a** *b*")},
        InlineMarkdownCase{"highlight",
                           QStringLiteral("x"),
                           {styled(0, 1, [](TextMark& m) { m.highlight = WritingColor::yellow; })},
                           false,
                           QStringLiteral("<mark data-velmora-highlight=\"yellow\">x</mark>")},
        // The text between tags is still Markdown: it must read back as typed.
        InlineMarkdownCase{"text in the HTML form is escaped for Markdown",
                           QStringLiteral("1. x*y_\\[z]~`a"),
                           {styled(13, 1, [](TextMark& m) { m.underline = true; })},
                           false,
                           QStringLiteral("1\\. x\\*y\\_\\\\\\[z\\]\\~\\`<u>a</u>")},
        InlineMarkdownCase{
            "a heading marker before inline HTML is escaped",
            QStringLiteral("# x <y>"),
            {styled(2, 1, [](TextMark& m) { m.color = WritingColor::red; })},
            false,
            QStringLiteral("\\# <span data-velmora-color=\"red\" style=\"color:red\">x</span> &lt;y&gt;")},
        InlineMarkdownCase{"HTML in a table cell writes pipes as references",
                           QStringLiteral("a|b"),
                           {styled(0, 3, [](TextMark& m) { m.underline = true; })},
                           true,
                           QStringLiteral("<u>a&#124;b</u>")}));

} // namespace

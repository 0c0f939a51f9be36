// Inline Markdown to text and marks: emphasis, breaks, code, links, images
// and inline HTML, and which of them make a text structured.
#include "core/interchange/MarkdownReader.h"

#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::marksOf;
using testing::shown;

// U+2028 stands for a line break inside a block's text, so a broken line stays one paragraph.
const QString kLineBreak = QString(QChar(0x2028));

// One Markdown source with everything expected from reading it. The defaults describe a structured
// text read without adaptations, so a case spells out only where it differs.
struct MarkdownInlineCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  QString markdown;
  QString text;
  std::vector<TextMark> marks;
  // Among these cases only a soft break on its own gives false; a hard break or a br tag already
  // counts as structure.
  bool structured = true;
  // Compared as a whole set, so an unexpected adaptation fails the case just as a missing one
  // does.
  std::set<QString> adaptations = {};
};

class MarkdownInline : public ::testing::TestWithParam<MarkdownInlineCase> {};

TEST_P(MarkdownInline, ReadsTextAndMarks) {
  const ClipboardDocument document = readMarkdown(GetParam().markdown);
  // Must stop the test on failure, since the checks below index the first block.
  ASSERT_EQ(document.blocks.size(), 1u);
  EXPECT_EQ(document.blocks[0].kind, BlockKind::paragraph);
  EXPECT_EQ(shown(document.blocks[0].text), shown(GetParam().text));
  EXPECT_EQ(document.blocks[0].marks, GetParam().marks);
  EXPECT_EQ(document.isStructured, GetParam().structured);
  EXPECT_EQ(document.adaptations, GetParam().adaptations);
}

std::set<QString> only(QStringView adaptation) {
  return {adaptation.toString()};
}

// Marks do not nest: "**a*b*c**" gives three side by side, the middle one both bold and italic. A
// refused link keeps its label and shows the address in brackets, and that added text takes the
// surrounding style, so "s (/x)" is bold over all 6 units. An image inside a line becomes its alt
// text with a link, or its address when there is no alt text: "see " takes 4 units, so the 25-unit
// address is marked from 4. A surrounding strike stops before the image's label. When formatting
// HTML is present, the image is reported under a different adaptation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownInline,
    ::testing::Values(
        MarkdownInlineCase{"Strong", "a **b** c", "a b c", marksOf({{.start = 2, .length = 1, .bold = true}})},
        MarkdownInlineCase{"NestedEmphasisSplitsMarks", "**a*b*c**", "abc",
                           marksOf({{.start = 0, .length = 1, .bold = true},
                                    {.start = 1, .length = 1, .bold = true, .italic = true},
                                    {.start = 2, .length = 1, .bold = true}})},
        MarkdownInlineCase{"SoftBreakInsideBoldJoinsTheMark", "**a\nb**", "a" + kLineBreak + "b",
                           marksOf({{.start = 0, .length = 3, .bold = true}})},
        MarkdownInlineCase{
            "SoftBreakAloneIsUnstructured", "line one\nline two", "line one" + kLineBreak + "line two", {}, false},
        MarkdownInlineCase{"HardBreak", "a  \nb", "a" + kLineBreak + "b", {}},
        MarkdownInlineCase{
            "BreakTags", "a<br>b<BR/>c<br />d", "a" + kLineBreak + "b" + kLineBreak + "c" + kLineBreak + "d", {}},
        MarkdownInlineCase{"OtherInlineHtmlStaysText",
                           "press <kbd>x</kbd>",
                           "press <kbd>x</kbd>",
                           {},
                           true,
                           only(Adaptations::inlineHTMLAsText)},
        MarkdownInlineCase{"FormattingHtmlGoesThroughTheHtmlReader", "a <b>bold</b>", "a bold",
                           marksOf({{.start = 2, .length = 4, .bold = true}})},
        MarkdownInlineCase{"FormattingHtmlKeepsTextAfterAnImage", "a <b>x</b> ![i](https://example.com/i.png) tail",
                           "a x i tail",
                           marksOf({{.start = 2, .length = 1, .bold = true},
                                    {.start = 4, .length = 1, .link = QStringLiteral("https://example.com/i.png")}}),
                           true, only(Adaptations::imagesAsLabelsOrLinks)},
        MarkdownInlineCase{"CodeSpan", "`x`", "x", marksOf({{.start = 0, .length = 1, .code = true}})},
        MarkdownInlineCase{"CodeInsideStrong", "**`x`**", "x",
                           marksOf({{.start = 0, .length = 1, .bold = true, .code = true}})},
        MarkdownInlineCase{"Strikethrough", "~~gone~~", "gone", marksOf({{.start = 0, .length = 4, .strike = true}})},
        MarkdownInlineCase{"Link", "[site](https://example.com/a)", "site",
                           marksOf({{.start = 0, .length = 4, .link = QStringLiteral("https://example.com/a")}})},
        MarkdownInlineCase{
            "RefusedLinkShowsItsAddress", "[site](<a b>)", "site (a b)", {}, true, only(Adaptations::unsupportedLinks)},
        MarkdownInlineCase{"RefusedLinkInsideBoldKeepsBold", "**[s](/x)**", "s (/x)",
                           marksOf({{.start = 0, .length = 6, .bold = true}}), true,
                           only(Adaptations::unsupportedLinks)},
        MarkdownInlineCase{"ImageWithRefusedAddress",
                           "see ![chart](<a b>)",
                           "see chart (a b)",
                           {},
                           true,
                           only(Adaptations::imagesAsLinks)},
        MarkdownInlineCase{"ImageWithoutAltShowsItsAddress", "see ![](https://example.com/c.png)",
                           "see https://example.com/c.png",
                           marksOf({{.start = 4, .length = 25, .link = QStringLiteral("https://example.com/c.png")}}),
                           true, only(Adaptations::imagesAsLinks)},
        MarkdownInlineCase{"ImageLabelIgnoresSurroundingStrike", "~~a ![b](https://example.com/b.png)~~", "a b",
                           marksOf({{.start = 0, .length = 2, .strike = true},
                                    {.start = 2, .length = 1, .link = QStringLiteral("https://example.com/b.png")}}),
                           true, only(Adaptations::imagesAsLinks)}),
    [](const auto& test) { return std::string(test.param.name); });

// A relative destination such as "/x" is refused in the cases above; here a resolver turns one
// into an internal link, so it is kept as a mark.
TEST(MarkdownInlineReader, ResolverRewritesLinkDestinations) {
  const LinkResolver resolve = [](const QString& address) -> std::optional<QString> {
    // The resolver receives the destination as written, with %20 still encoded. Decoding it before
    // the call would make this comparison fail.
    if (address == u"Other%20Page.md") return QStringLiteral("velmora://thought/3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    return std::nullopt;
  };
  const ClipboardDocument document = readMarkdown(QStringLiteral("[Other](Other%20Page.md)"), resolve);
  ASSERT_EQ(document.blocks.size(), 1u);
  // The mark covers the five units of the label and carries the address the resolver returned, not
  // the one in the Markdown.
  EXPECT_EQ(document.blocks[0].marks,
            marksOf({{.start = 0,
                      .length = 5,
                      .link = QStringLiteral("velmora://thought/3F2504E0-4F89-41D3-9A0C-0305E82C3301")}}));
}

} // namespace
} // namespace velmora

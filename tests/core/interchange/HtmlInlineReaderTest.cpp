// Inline HTML to text and marks: white space, emphasis from tags and styles,
// colours, links and images inside text.
#include "core/interchange/HtmlReader.h"

#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::marksOf;
using testing::shown;

// What a fragment came to, reduced to the parts these tests compare.
struct Inline {
  QString text;
  std::vector<TextMark> marks;
  std::set<QString> adaptations;
};

// The single block a fragment reads as.
Inline readOne(const QString& html) {
  const std::optional<ClipboardDocument> document = readHTML(html);
  // A fragment that splits into several blocks, or into none, is a failure of its own. ADD_FAILURE
  // does not end the test, and the empty result lets the caller's comparisons run on without
  // touching a missing block.
  if (!document || document->blocks.size() != 1) {
    ADD_FAILURE() << "expected one block from " << html.toStdString();
    return {};
  }
  return {document->blocks[0].text, document->blocks[0].marks, document->adaptations};
}

// An empty optional means that the mark leaves that colour alone, which is not the same as setting
// one.
TextMark colored(std::int64_t start, std::int64_t length, std::optional<WritingColor> color,
                 std::optional<WritingColor> highlight) {
  TextMark mark;
  mark.start = start;
  mark.length = length;
  mark.color = color;
  mark.highlight = highlight;
  return mark;
}

struct HtmlInlineCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and has to be unique in the list.
  const char* name;
  QString html;
  QString text;
  std::vector<TextMark> marks;
};

class HtmlInline : public ::testing::TestWithParam<HtmlInlineCase> {};

TEST_P(HtmlInline, ReadsTextAndMarks) {
  const Inline read = readOne(GetParam().html);
  EXPECT_EQ(shown(read.text), shown(GetParam().text));
  EXPECT_EQ(read.marks, GetParam().marks);
}

// Stands for a line break within a block, whether it came from a br tag or from a line feed in
// preformatted text.
const QString kSoftBreak = QString(QChar(0x2028));

// Mark positions count in the text after white space has collapsed. In "a <b> b</b>" the space
// inside the bold is dropped because one precedes it, so the b lands at 2 and its mark has length
// 1. Neighbouring runs with equal style become one mark even when a tag gives one and a style the
// other, as with the strike over "de". In the last case the link covers just the four characters
// of "out "; the inner anchor ends it, and its refused address is shown as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlInline,
    ::testing::Values(
        HtmlInlineCase{"WhiteSpaceCollapses", "<p>a  \n\t b</p>", "a b", {}},
        HtmlInlineCase{"SpaceAfterSpaceIsDropped", "<p>a <b> b</b></p>", "a b",
                       marksOf({{.start = 2, .length = 1, .bold = true}})},
        HtmlInlineCase{"PreStyleKeepsWhiteSpace",
                       "<p><span style=\"white-space: pre-wrap\">a \t  b\nc</span></p>",
                       "a \t  b" + kSoftBreak + "c",
                       {}},
        HtmlInlineCase{"BreakCarriesNoMark", "<p><b>x<br>y</b></p>", "x" + kSoftBreak + "y",
                       marksOf({{.start = 0, .length = 1, .bold = true}, {.start = 2, .length = 1, .bold = true}})},
        HtmlInlineCase{"WeightFromStyleIgnoringSpaces", "<p><span style='font-weight: 700'>B</span></p>", "B",
                       marksOf({{.start = 0, .length = 1, .bold = true}})},
        HtmlInlineCase{"NormalWeightSwitchesBoldOff", "<p><strong style='font-weight:400'>N</strong></p>", "N", {}},
        HtmlInlineCase{"NormalStyleSwitchesItalicOff", "<p><em>a<span style='font-style:normal'>b</span></em></p>",
                       "ab", marksOf({{.start = 0, .length = 1, .italic = true}})},
        HtmlInlineCase{"AdjacentEqualRunsMerge", "<p><b>one</b><b>two</b></p>", "onetwo",
                       marksOf({{.start = 0, .length = 6, .bold = true}})},
        HtmlInlineCase{"CodeAndStrike",
                       "<p><code>c</code><del>d</del><span style='text-decoration: line-through'>e</span></p>", "cde",
                       marksOf({{.start = 0, .length = 1, .code = true}, {.start = 1, .length = 2, .strike = true}})},
        HtmlInlineCase{
            "MarkIsYellow", "<p><mark>h</mark></p>", "h", {colored(0, 1, std::nullopt, WritingColor::yellow)}},
        HtmlInlineCase{"HighlightAttributeWins",
                       "<p><mark data-velmora-highlight='blue'>h</mark></p>",
                       "h",
                       {colored(0, 1, std::nullopt, WritingColor::blue)}},
        HtmlInlineCase{"ColourNamesAreCaseSensitive", "<p><span data-velmora-color='Blue'>c</span></p>", "c", {}},
        HtmlInlineCase{"ColourAttribute",
                       "<p><span data-velmora-color='red' style='color:red'>c</span></p>",
                       "c",
                       {colored(0, 1, WritingColor::red, std::nullopt)}},
        HtmlInlineCase{"AcceptedLink", "<p><a href=' https://example.com/a '>go</a></p>", "go",
                       marksOf({{.start = 0, .length = 2, .link = QStringLiteral("https://example.com/a")}})},
        HtmlInlineCase{"RefusedNestedAnchorInsideALink",
                       "<p><a href='https://example.com/'>out <a href='/rel'>in</a></a></p>", "out in (/rel)",
                       marksOf({{.start = 0, .length = 4, .link = QStringLiteral("https://example.com/")}})}),
    [](const auto& test) { return std::string(test.param.name); });

// One mark over both letters shows that the tag and the style set the same property; otherwise the
// runs would not merge.
TEST(HtmlInlineReader, UnderlineFromTagAndStyle) {
  const Inline read = readOne("<p><u>a</u><span style='text-decoration: underline'>b</span></p>");
  EXPECT_EQ(read.text, "ab");
  ASSERT_EQ(read.marks.size(), 1u);
  EXPECT_EQ(read.marks[0].length, 2);
  EXPECT_EQ(read.marks[0].underline, true);
}

// An address that cannot become a link is put in parentheses after the label, so the reader does
// not lose it. A missing or empty address leaves nothing to show.
TEST(HtmlInlineReader, RefusedAddressesStayVisible) {
  struct Case {
    QString html;
    QString text;
    // Whether the paste must report an unsupported link; only an address that was actually refused
    // counts.
    bool recorded;
  };
  const Case cases[] = {
      {"<p><a href='javascript:void(0)'>go</a></p>", "go (javascript:void(0))", true},
      {"<p><a href=''>go</a></p>", "go", false},
      {"<p><a>go</a></p>", "go", false},
      {"<p><a href=/docs>Docs</a></p>", "Docs (/docs)", true},
  };
  for (const Case& c : cases) {
    const Inline read = readOne(c.html);
    EXPECT_EQ(read.text, c.text);
    EXPECT_TRUE(read.marks.empty()) << c.html.toStdString();
    EXPECT_EQ(read.adaptations.contains(Adaptations::unsupportedLinks.toString()), c.recorded) << c.html.toStdString();
  }
}

TEST(HtmlInlineReader, ImagesInsideTextBecomeLabels) {
  struct Case {
    QString html;
    QString text;
    std::vector<TextMark> marks;
  };
  // With an accepted address and no alternative text, the address is its own label, linked from 4,
  // after "see ", for its 25 characters. A relative address gives no link, so the label is the
  // alternative text or, without one, a fixed word. The surrounding bold or italic never reaches
  // the label.
  const Case cases[] = {
      {"<p>see <b><img src='https://example.com/i.png'></b></p>", "see https://example.com/i.png",
       marksOf({{.start = 4, .length = 25, .link = QStringLiteral("https://example.com/i.png")}})},
      {"<p>see <i><img src='i.png'></i></p>", "see [Image]", {}},
      {"<p>see <i><img src='i.png' alt='chart'></i></p>", "see chart", {}},
  };
  for (const Case& c : cases) {
    // An <img> is a block tag: it only stays inline inside an inline element
    // that is itself inside inline content. The label takes no style.
    const std::optional<ClipboardDocument> document =
        readHTML(QString(c.html).replace("<p>", "<p><span>").replace("</p>", "</span></p>"));
    ASSERT_TRUE(document && document->blocks.size() == 1) << c.html.toStdString();
    EXPECT_EQ(document->blocks[0].text, c.text);
    EXPECT_EQ(document->blocks[0].marks, c.marks);
    // The set is compared whole: a relative image address is not also reported as an unsupported
    // link.
    EXPECT_EQ(document->adaptations, std::set<QString>{Adaptations::imagesAsLabelsOrLinks.toString()});
  }
}

// The address holds a raw line feed, which would otherwise enter the block's text through the
// parentheses. Both ways of reading, as a document and as inline text, have to turn it into the
// soft break.
TEST(HtmlInlineReader, AddressesShownAsTextKeepNoLineFeed) {
  const Inline block = readOne("<p><a href='a\nb'>go</a></p>");
  EXPECT_EQ(shown(block.text), shown("go (a" + kSoftBreak + "b)"));
  const std::optional<HtmlInlineText> text = readHTMLInline(QString("<a href='a\nb'>go</a>"));
  ASSERT_TRUE(text);
  EXPECT_EQ(shown(text->content.text), shown("go (a" + kSoftBreak + "b)"));
}

// Inline reading has no second block to start, so the div is set off by a soft break instead.
// White space at both ends is trimmed.
TEST(HtmlInlineReader, InlineReadingKeepsEverythingAndTrims) {
  const std::optional<HtmlInlineText> read =
      readHTMLInline(QString("  a <b>x</b> <img src=\"https://example.com/i.png\" alt=\"i\"> tail <div>block</div> "));
  ASSERT_TRUE(read);
  EXPECT_EQ(shown(read->content.text), shown("a x i tail " + kSoftBreak + "block"));
  // Positions count from the trimmed text: the two leading spaces are gone, so x is at 2 and the
  // image's label at 4. The label is the alternative text and carries the link.
  EXPECT_EQ(read->content.marks,
            marksOf({{.start = 2, .length = 1, .bold = true},
                     {.start = 4, .length = 1, .link = QStringLiteral("https://example.com/i.png")}}));
  EXPECT_EQ(read->adaptations, std::set<QString>{Adaptations::imagesAsLabelsOrLinks.toString()});
}

} // namespace
} // namespace velmora

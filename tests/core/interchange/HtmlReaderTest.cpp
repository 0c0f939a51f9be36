// The block level of the HTML reader: which blocks foreign and clipboard HTML
// becomes, with their kinds, indents, check states and adaptations.
#include "core/interchange/HtmlReader.h"

#include "core/foundation/Identifiers.h"

#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::adaptations;
using testing::outline;

// Reads HTML that is expected to parse. A failed read is recorded as a test failure but does not
// stop the test: the caller then gets an empty document. That is why tests that index into the
// blocks should assert their number or outline first.
ClipboardDocument read(const QString& html, const LinkResolver& resolve = {}) {
  std::optional<ClipboardDocument> document = readHTML(html, resolve);
  EXPECT_TRUE(document.has_value());
  return document.value_or(ClipboardDocument{});
}

// One row of the block table. The name becomes the last part of the test's name, so it must be
// unique in the table and hold only letters, digits and underscores.
struct HtmlBlockCase {
  const char* name;
  QString html;
  // One text line per block: the kind, the indent, [x] if it is checked, then the text in quotes.
  // An unchecked to-do shows no mark, and a line separator inside the text appears as <LS>. An
  // empty string means that no block is made.
  std::string outline;
  // A case that leaves this out still asserts something: that the reader reported no adaptation.
  std::set<QString> adaptations = {};
};

class HtmlBlocks : public ::testing::TestWithParam<HtmlBlockCase> {};

// The set of adaptations is compared whole, so an extra report fails a case just as a missing one
// does. Even input that yields no blocks must come back as structured.
TEST_P(HtmlBlocks, ReadsAsExpected) {
  const ClipboardDocument document = read(GetParam().html);
  EXPECT_EQ(outline(document.blocks), GetParam().outline);
  EXPECT_EQ(document.adaptations, GetParam().adaptations);
  EXPECT_TRUE(document.isStructured);
}

// Several rows make sense only in pairs. An empty paragraph stays as a line but an empty division
// vanishes; an upper-case [!TIP] makes a callout but [!tip] stays quoted text; two fragment
// markers cut the input down to what lies between them, but a start marker alone changes nothing.
// In a list item the first text takes the bullet: a heading before it does not use the bullet up,
// and later paragraphs are plain. The function at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlBlocks,
    ::testing::Values(
        HtmlBlockCase{"EmptyParagraphStaysALine", "<p>a</p><p></p><p>b</p>",
                      "paragraph 0 'a'\nparagraph 0 ''\nparagraph 0 'b'"},
        HtmlBlockCase{"EmptyDivisionVanishes", "<div></div>", ""},
        HtmlBlockCase{"BodyTextBetweenHeadings", "<h1>A</h1> loose text <h2>B</h2>",
                      "heading1 0 'A'\nparagraph 0 'loose text'\nheading2 0 'B'"},
        HtmlBlockCase{"WhiteSpaceBetweenBlocksIsNoBlock", "<h1>A</h1>  \n  <h2>B</h2>",
                      "heading1 0 'A'\nheading2 0 'B'"},
        HtmlBlockCase{"NestedListOneLevelDeeper", "<ul><li>a<ul><li>b</li></ul></li></ul>",
                      "bullet 0 'a'\nbullet 1 'b'"},
        HtmlBlockCase{"EmptyNestedItem", "<ul><li>a<ul><li></li></ul></li></ul>", "bullet 0 'a'\nbullet 1 ''"},
        HtmlBlockCase{"CheckboxMakesToDoEvenInOrderedList", "<ol><li><input type=checkbox checked> Buy</li></ol>",
                      "todo 0 [x] 'Buy'"},
        HtmlBlockCase{"NestedItemsCheckboxIsItsOwn", "<ul><li>a<ul><li><input type=\"checkbox\">b</li></ul></li></ul>",
                      "bullet 0 'a'\ntodo 1 'b'"},
        HtmlBlockCase{"LaterParagraphsOfAnItemArePlain", "<ul><li><p>one</p><p>two</p></li></ul>",
                      "bullet 0 'one'\nparagraph 0 'two'"},
        HtmlBlockCase{"HeadingLeavesTheLeadToText", "<ul><li><h2>T</h2>text</li></ul>",
                      "heading2 0 'T'\nbullet 0 'text'"},
        HtmlBlockCase{"OrderedThenBulleted", "<ol><li>1</li></ol><ul><li>2</li></ul>", "numbered 0 '1'\nbullet 0 '2'"},
        HtmlBlockCase{"AlertQuoteBecomesCallout", "<blockquote><p>[!TIP] Save often</p><p>More</p></blockquote>",
                      "callout 0 'Save often'\nquote 0 'More'"},
        HtmlBlockCase{"LowerCaseAlertStaysQuote", "<blockquote><p>[!tip] Save often</p></blockquote>",
                      "quote 0 '[!tip] Save often'"},
        HtmlBlockCase{"SmallerHeading", "<h5>x</h5>", "heading3 0 'x'", adaptations({Adaptations::smallerHeadings})},
        HtmlBlockCase{"EmptyHeadingStays", "<h2></h2>", "heading2 0 ''"},
        HtmlBlockCase{"RefusedImageWithoutAltKeepsAddress", "<img src=\"ftp://example.com/a.png\">",
                      "paragraph 0 'ftp://example.com/a.png'", adaptations({Adaptations::unavailableMedia})},
        HtmlBlockCase{"RefusedImageKeepsAlt", "<img src=\"/a.png\" alt=\"Logo\">", "paragraph 0 'Logo'",
                      adaptations({Adaptations::unavailableMedia})},
        HtmlBlockCase{"DetailsWithSummaryIsAToggle", "<details><summary>More</summary><p>Hidden</p></details>",
                      "toggle 0 'More'\nparagraph 1 'Hidden'"},
        HtmlBlockCase{"DetailsWithoutSummaryStaysLevel", "<details><p>Hidden</p></details>", "paragraph 0 'Hidden'"},
        HtmlBlockCase{"AsideIsCallout", "<aside>Note <b>this</b></aside>", "callout 0 'Note this'"},
        HtmlBlockCase{"IndentedDivision", "<p>a</p><div class=\"indented\"><p>b</p></div>",
                      "paragraph 0 'a'\nparagraph 1 'b'"},
        HtmlBlockCase{
            "EquationAndContents",
            "<div data-velmora-equation=\"true\">a&lt;b<br>c</div><div data-velmora-contents=\"true\">Table of "
            "contents</div><hr>",
            "equation 0 'a<b<LS>c'\ncontents 0 ''\ndivider 0 ''"},
        HtmlBlockCase{"FragmentMarkers", "<p>out</p><!--StartFragment--><p>in</p><!--EndFragment--><p>out</p>",
                      "paragraph 0 'in'"},
        HtmlBlockCase{"OnlyStartMarkerReadsEverything", "<p>a</p><!--StartFragment--><p>b</p>",
                      "paragraph 0 'a'\nparagraph 0 'b'"},
        HtmlBlockCase{"IgnoredElementsContributeNothing",
                      "<script>x()</script><style>p{}</style><p>a<noscript>n</noscript><template>t</template></p>"
                      "<link rel=x><meta name=y>",
                      "paragraph 0 'a'"}),
    [](const auto& test) { return std::string(test.param.name); });

// Takes the language from the first class that starts with "language-", wherever it stands in the
// class list: "hljs language-js extra" gives js. The text cases also show that a newline at the
// very end of the code is dropped and that br inside code becomes a newline, not a line separator.
TEST(HtmlReader, CodeLanguageFromTheFirstLanguageClass) {
  struct Case {
    QString html;
    QString text;
    // No value and an empty value differ: "hljs" alone gives no language, while a bare "language-"
    // gives an empty one.
    std::optional<QString> language;
  };
  const Case cases[] = {
      {"<pre><code class=language-sql>select 1\n</code></pre>", "select 1", QStringLiteral("sql")},
      {"<pre><code class=\"hljs\">x</code></pre>", "x", std::nullopt},
      {"<pre><code class=\"language-\">x</code></pre>", "x", QString()},
      {"<pre><code class=\"hljs language-js extra\">a\nb<br>c</code></pre>", QStringLiteral("a\nb\nc"),
       QStringLiteral("js")},
  };
  for (const Case& c : cases) {
    const ClipboardDocument document = read(c.html);
    // Asserts rather than expects, because the lines below index the first block.
    ASSERT_EQ(document.blocks.size(), 1u) << c.html.toStdString();
    EXPECT_EQ(document.blocks[0].kind, BlockKind::code);
    EXPECT_EQ(document.blocks[0].text, c.text);
    EXPECT_EQ(document.blocks[0].codeLanguage(), c.language) << c.html.toStdString();
  }
}

// The marker and the break after it leave the front of the text, so marks must move back by the
// same amount. [!NOTE] is seven characters and the break one more, so the bold run that began at 8
// must now begin at 0 and still cover the four letters of "Bold".
TEST(HtmlReader, AlertMarkerRemovalMovesMarks) {
  const ClipboardDocument document = read("<blockquote><p>[!NOTE]<br><b>Bold</b> rest</p></blockquote>");
  ASSERT_EQ(document.blocks.size(), 1u);
  EXPECT_EQ(document.blocks[0].kind, BlockKind::callout);
  EXPECT_EQ(document.blocks[0].text, "Bold rest");
  EXPECT_EQ(document.blocks[0].marks, testing::marksOf({{.start = 0, .length = 4, .bold = true}}));
}

// The text of a media block comes from the image's alt or, in a figure, from its caption. Marks
// count from the start of that caption: "Cap " takes four characters, so the italic run starts at
// 4.
TEST(HtmlReader, MediaElementsAndForeignFigures) {
  const ClipboardDocument document =
      read("<img src=\"https://example.com/a.png\" alt=\"Logo\">"
           "<video src=\"https://example.com/v.mp4\"></video>"
           "<figure><img src=\"https://example.com/b.png\"><figcaption>Cap <i>tion</i></figcaption></figure>");
  EXPECT_EQ(outline(document.blocks), "image 0 'Logo'\nvideo 0 ''\nimage 0 'Cap tion'");
  ASSERT_TRUE(document.blocks[0].media);
  EXPECT_EQ(document.blocks[0].media->remoteURL, "https://example.com/a.png");
  EXPECT_EQ(document.blocks[0].media->mimeType, "image/*");
  EXPECT_EQ(document.blocks[1].media->mimeType, "video/*");
  EXPECT_EQ(document.blocks[2].marks, testing::marksOf({{.start = 4, .length = 4, .italic = true}}));
}

// Relative addresses need the resolver: without one, an image at /a.png is refused and only its
// alt text is kept, as the block cases show. One resolver serves both media sources and link
// targets.
TEST(HtmlReader, ResolverRewritesMediaAndLinkAddresses) {
  const LinkResolver resolve = [](const QString& address) -> std::optional<QString> {
    if (address == u"local.png") return QStringLiteral("https://cdn.example.com/local.png");
    if (address == u"page.html") return QStringLiteral("https://example.com/page");
    return std::nullopt;
  };
  const ClipboardDocument document = read("<img src=\"local.png\"><p><a href=\"page.html\">Page</a></p>", resolve);
  // Also guards the indexing below, since a matching outline proves that both blocks exist.
  ASSERT_EQ(outline(document.blocks), "image 0 ''\nparagraph 0 'Page'");
  EXPECT_EQ(document.blocks[0].media->remoteURL, "https://cdn.example.com/local.png");
  EXPECT_EQ(document.blocks[1].marks[0].link, "https://example.com/page");
}

// Wraps the inner HTML in the given number of balanced divisions, so the depth of the input is
// exact and does not rest on how the parser closes open tags.
QString nested(int depth, const QString& inner) {
  return QString("<div>").repeated(depth) + inner + QString("</div>").repeated(depth);
}

// HTML too deep to read as a tree keeps its words, one paragraph a line,
// never its tags.
TEST(HtmlReader, DepthGuardKeepsTheWordsNotTheTags) {
  // The word's text node lies one level below its innermost division.
  const ClipboardDocument shallow = read(nested(99, "word"));
  EXPECT_EQ(outline(shallow.blocks), "paragraph 0 'word'");
  EXPECT_TRUE(shallow.adaptations.empty());

  // One division more than the shallow case: 99 put the word at level 100, which is still read as
  // a tree, and 100 put it at level 101, which is not. The fallback covers the whole input, so the
  // shallow first paragraph also comes back as plain words, with its newline turned into a space
  // and its reference decoded.
  const ClipboardDocument deep = read("<html><body><p>first\nline &amp; more</p>" + nested(100, "word"));
  EXPECT_EQ(outline(deep.blocks), "paragraph 0 'first line & more'\nparagraph 0 'word'");
  EXPECT_EQ(deep.adaptations, adaptations({Adaptations::deeplyNestedHTML}));
  EXPECT_TRUE(deep.isStructured);

  const std::optional<HtmlInlineText> inlineDeep = readHTMLInline("<b>bold</b>" + nested(2000, "<i>word</i>"));
  ASSERT_TRUE(inlineDeep);
  // An inline result has no blocks, so the lines of the fallback are joined by line separators.
  // The bold of the first word is not checked here, only its text.
  EXPECT_EQ(inlineDeep->content.text, QStringLiteral("bold\u2028word"));
  EXPECT_EQ(inlineDeep->adaptations, adaptations({Adaptations::deeplyNestedHTML}));
}

// Nesting past the model's deepest indent, 32, must flatten and not drop content. The item at
// index n has indent n up to 32, so index 31 gives 31 and index 39 gives 32, and all 40 items
// remain. Indented divisions obey the same limit: 45 of them give 32.
TEST(HtmlReader, IndentsStayWithinTheModelsRange) {
  QString lists;
  for (int i = 0; i < 40; ++i) lists += "<ul><li>item";
  const ClipboardDocument fromLists = read(lists);
  ASSERT_EQ(fromLists.blocks.size(), 40u);
  EXPECT_EQ(fromLists.blocks[31].indent, 31);
  EXPECT_EQ(fromLists.blocks[39].indent, 32);

  const ClipboardDocument fromDivisions =
      read(QString("<div class=\"indented\">").repeated(45) + "deep" + QString("</div>").repeated(45));
  EXPECT_EQ(outline(fromDivisions.blocks), "paragraph 32 'deep'");
}

TEST(HtmlReader, ForeignContentReadsAsTextAndCannotUpsetTheParser) {
  // SVG and MathML elements named like table cells once aborted the parser.
  for (const char* html :
       {"<table><svg><td><foreignObject><select></table>", "<table class=x/><MATH><td><mi><select></table>"}) {
    // Only a completed read is asked for here; which blocks such broken tables become is left
    // open.
    const std::optional<ClipboardDocument> document = readHTML(QString(html));
    EXPECT_TRUE(document) << html;
  }
  const ClipboardDocument document =
      read("<p>a <svg viewBox='0 0 1 1'><text>b</text><path/></svg> <math><mi>x</mi></math> c</p>");
  EXPECT_EQ(outline(document.blocks), "paragraph 0 'a b x c'");
}

// Reads the same HTML twice, so an identifier derived from the content or from the block's
// position would be caught: it would be equal in both documents.
TEST(HtmlReader, EveryBlockGetsAFreshIdentifier) {
  const ClipboardDocument first = read("<p>a</p><p>b</p>");
  const ClipboardDocument second = read("<p>a</p><p>b</p>");
  ASSERT_EQ(first.blocks.size(), 2u);
  EXPECT_TRUE(readsAsUuid(first.blocks[0].id));
  EXPECT_NE(first.blocks[0].id, first.blocks[1].id);
  EXPECT_NE(first.blocks[0].id, second.blocks[0].id);
}

} // namespace
} // namespace velmora

// The block level of the Markdown reader: kinds, nesting, equations, tables,
// quotes and alerts, raw HTML, and the literal fallbacks.
#include "core/interchange/MarkdownReader.h"

#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::adaptations;
using testing::outline;

// A row that leaves out the last two fields asserts that nothing was adapted and that the text
// counted as structured. Fields are filled by position, so a row expecting plain text writes an
// empty set first to reach the last one.
struct MarkdownBlockCase {
  // The lambda at the end of the table turns this into the gtest case name, so it must be unique
  // and hold no spaces or punctuation.
  const char* name;
  QString markdown;
  std::string outline;
  std::set<QString> adaptations = {};
  bool structured = true;
};

class MarkdownBlocks : public ::testing::TestWithParam<MarkdownBlockCase> {};

TEST_P(MarkdownBlocks, ReadsAsExpected) {
  const ClipboardDocument document = readMarkdown(GetParam().markdown);
  // The outline leaves out marks, cells, media and code language, so a row such as "table 0 ''"
  // passes whatever the cells hold. The single tests further down look at those.
  EXPECT_EQ(outline(document.blocks), GetParam().outline);
  EXPECT_EQ(document.adaptations, GetParam().adaptations);
  EXPECT_EQ(document.isStructured, GetParam().structured);
}

// Item content sits one level below its marker: after "- a", both the nested bullet and the later
// paragraph "more" get indent 1, since the paragraph belongs to the outer item. Headings below the
// third level become heading3 and are reported, from Markdown and raw HTML alike. A row of three
// cells under a two-column header turns the table back into its source lines. An image alone in a
// top-level paragraph is a block; inside an item it is reported as a link.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownBlocks,
    ::testing::Values(
        MarkdownBlockCase{"Empty", "", "", {}, false},
        MarkdownBlockCase{"OneLineKeepsOuterSpaces", "  plain words\t ", "paragraph 0 '  plain words\t '", {}, false},
        MarkdownBlockCase{
            "SoftBreaksStayUnstructured", "line one\r\nline two", "paragraph 0 'line one<LS>line two'", {}, false},
        MarkdownBlockCase{"SmallerHeading", "#### Four", "heading3 0 'Four'",
                          adaptations({Adaptations::smallerHeadings})},
        MarkdownBlockCase{"Headings", "# One\n\n## Two\n\n### Three",
                          "heading1 0 'One'\nheading2 0 'Two'\nheading3 0 'Three'"},
        MarkdownBlockCase{"NumberedListStart", "3. a\n4. b", "numbered 0 'a'\nnumbered 0 'b'",
                          adaptations({Adaptations::numberedListsStartAtOne})},
        MarkdownBlockCase{"TaskItems", "- [x] done\n- [ ] open", "todo 0 [x] 'done'\ntodo 0 'open'"},
        MarkdownBlockCase{"ItemContentOneLevelDeeper", "- a\n  - b\n\n  more",
                          "bullet 0 'a'\nbullet 1 'b'\nparagraph 1 'more'"},
        MarkdownBlockCase{"EmptyItem", "-", "bullet 0 ''"},
        MarkdownBlockCase{"ItemWithoutParagraph", "- # Title", "heading1 1 'Title'"},
        MarkdownBlockCase{"NoteAlertIsCallout", "> [!NOTE]\n> Remember this", "callout 0 'Remember this'"},
        MarkdownBlockCase{"OtherAlertsStayQuotes", "> [!TIP]\n> x", "quote 0 '[!TIP]<LS>x'"},
        MarkdownBlockCase{"ListInsideQuote", "> - a", "bullet 0 'a'", adaptations({Adaptations::listsInsideQuotes})},
        MarkdownBlockCase{"QuoteInsideQuoteAddsNothing", "> a\n>\n>> b", "quote 0 'a'\nquote 0 'b'"},
        MarkdownBlockCase{"Equation", "$$\nx^2\n$$", "equation 0 'x^2'"},
        MarkdownBlockCase{"EquationIsEscapedOnTheWay", "text\n\n$$\na<b & \"c\"\n$$\n\nafter",
                          "paragraph 0 'text'\nequation 0 'a<b & \"c\"'\nparagraph 0 'after'"},
        MarkdownBlockCase{"DollarLinesInsideFencedCodeStayCode", "```\n$$\nx\n$$\n```", "code 0 '$$\nx\n$$'"},
        MarkdownBlockCase{"DollarLinesInsideAListItemsFenceStayCode", "- a\n\n  ```\n$$\nx\n$$\n  ```",
                          "bullet 0 'a'\ncode 1 ''\nequation 0 'x'\ncode 0 ''"},
        MarkdownBlockCase{"EquationAfterAFence", "```\ncode\n```\n$$\ny\n$$", "code 0 'code'\nequation 0 'y'"},
        MarkdownBlockCase{"UnevenTableKeptAsText", "| a | b |\n|---|---|\n| 1 | 2 | 3 |",
                          "paragraph 0 '| a | b |<LS>|---|---|<LS>| 1 | 2 | 3 |'",
                          adaptations({Adaptations::unevenTables})},
        MarkdownBlockCase{"UnevenTableInsideAQuote", "> | a | b |\n> |---|---|\n> | 1 | 2 | 3 |",
                          "paragraph 0 '| a | b |<LS>|---|---|<LS>| 1 | 2 | 3 |'",
                          adaptations({Adaptations::unevenTables})},
        MarkdownBlockCase{"EvenTableInsideAQuote", "> | a | b |\n> |---|---|\n> | 1 | 2 |", "table 0 ''"},
        MarkdownBlockCase{"EvenTableInsideAListItem", "- x\n\n  | a | b |\n  |---|---|\n  | 1 | 2 |",
                          "bullet 0 'x'\ntable 1 ''"},
        MarkdownBlockCase{"FencedCode", "```js\nlet a = 1\n```", "code 0 'let a = 1'"},
        MarkdownBlockCase{"Divider", "a\n\n---\n\nb", "paragraph 0 'a'\ndivider 0 ''\nparagraph 0 'b'"},
        MarkdownBlockCase{"ImageAloneIsAnImageBlock", "![Logo](https://example.com/logo.png)", "image 0 'Logo'"},
        MarkdownBlockCase{"ImageWithRefusedAddressIsText", "![Logo](<a b>)", "paragraph 0 'Logo (a b)'",
                          adaptations({Adaptations::imagesAsLinks})},
        MarkdownBlockCase{"ImageInsideAnItemIsALink", "- ![Logo](https://example.com/logo.png)", "bullet 0 'Logo'",
                          adaptations({Adaptations::imagesAsLinks})},
        MarkdownBlockCase{"HtmlBlockThroughTheHtmlReader", "<div><h5>x</h5></div>", "heading3 0 'x'",
                          adaptations({Adaptations::smallerHeadings})},
        MarkdownBlockCase{"UnusableHtmlBlockStaysText", "<div>\n</div>", "paragraph 0 '<div><LS></div>'"}),
    [](const auto& test) { return std::string(test.param.name); });

// Indents stop at 32, but deeper items keep their own blocks. Forty levels must not set off the
// deep nesting fallback, which gives paragraphs at indent 0.
TEST(MarkdownReader, IndentsStayWithinTheModel) {
  QString list;
  // The "- " marker is two characters wide, so two more spaces per level put each marker under the
  // text of the item above and make it a child.
  for (int level = 0; level < 40; ++level) list += QString("  ").repeated(level) + "- item\n";
  const ClipboardDocument document = readMarkdown(list);
  ASSERT_EQ(document.blocks.size(), 40u);
  EXPECT_EQ(document.blocks[31].indent, 31);
  EXPECT_EQ(document.blocks[32].indent, 32);
  EXPECT_EQ(document.blocks[39].indent, 32);
}

TEST(MarkdownReader, TableCellsAndLanguage) {
  const ClipboardDocument table = readMarkdown(QStringLiteral("| a | **b** |\n|---|---|\n| 1 |"));
  ASSERT_EQ(table.blocks.size(), 1u);
  // The short row "| 1 |" is filled up with an empty cell, whereas a row that is too long makes
  // the whole table fall back to text.
  EXPECT_EQ(table.blocks[0].cells, (std::vector<std::vector<QString>>{{"a", "b"}, {"1", ""}}));
  ASSERT_TRUE(table.blocks[0].cellMarks);
  // Cell marks are indexed by row and column like the cells. Offsets count in the text without its
  // asterisks, so "**b**" gives start 0 and length 1.
  EXPECT_EQ((*table.blocks[0].cellMarks)[0][1], testing::marksOf({{.start = 0, .length = 1, .bold = true}}));
  EXPECT_FALSE(table.blocks[0].tablePresentation);

  EXPECT_EQ(readMarkdown(QStringLiteral("```js title\nx\n```")).blocks[0].codeLanguage(), QStringLiteral("js"));
  EXPECT_EQ(readMarkdown(QStringLiteral("    indented")).blocks[0].codeLanguage(), std::nullopt);
}

// With its marker the text would be "[!NOTE]", a line separator and "Bold rest", and the bold
// would start at 8. Removing those 8 characters has to move the mark to 0, or it would miss its
// word.
TEST(MarkdownReader, AlertRemovalMovesMarks) {
  const ClipboardDocument document = readMarkdown(QStringLiteral("> [!NOTE]\n> **Bold** rest"));
  ASSERT_EQ(document.blocks.size(), 1u);
  EXPECT_EQ(document.blocks[0].kind, BlockKind::callout);
  EXPECT_EQ(document.blocks[0].text, "Bold rest");
  EXPECT_EQ(document.blocks[0].marks, testing::marksOf({{.start = 0, .length = 4, .bold = true}}));
}

TEST(MarkdownReader, ImageBlockTakesResolvedMedia) {
  // Answers for a single address, so the remote address checked below shows that the resolver's
  // result is stored in place of the written one.
  const LinkResolver resolve = [](const QString& address) -> std::optional<QString> {
    if (address == u"pics/a.png") return QStringLiteral("https://cdn.example.com/a.png");
    return std::nullopt;
  };
  const ClipboardDocument document = readMarkdown(QStringLiteral("![*Logo*](pics/a.png)"), resolve);
  ASSERT_EQ(outline(document.blocks), "image 0 'Logo'");
  EXPECT_TRUE(document.blocks[0].marks.empty());
  ASSERT_TRUE(document.blocks[0].media);
  EXPECT_EQ(document.blocks[0].media->remoteURL, "https://cdn.example.com/a.png");
  EXPECT_EQ(document.blocks[0].media->mimeType, "image/*");
}

QString quoted(int depth, const QString& text) {
  return QString("> ").repeated(depth) + text;
}

TEST(MarkdownReader, DeepNestingKeepsEveryLineAsText) {
  // The text node of a paragraph in n quotes lies at depth n + 2.
  const ClipboardDocument shallow = readMarkdown(quoted(98, "x"));
  // Here the text lies at depth 100, which is still parsed. The 98 quotes merge into one at indent
  // 0, because a quote inside a quote adds no level.
  EXPECT_EQ(outline(shallow.blocks), "quote 0 'x'");

  const QString deep = "first\n\n" + quoted(99, "x") + "\n";
  const ClipboardDocument literal = readMarkdown(deep);
  // One more quote turns the whole document literal, even the unquoted first line. Each source
  // line becomes a paragraph, and the final line feed leaves an empty one at the end.
  EXPECT_EQ(outline(literal.blocks),
            "paragraph 0 'first'\nparagraph 0 ''\nparagraph 0 '" + quoted(99, "x").toStdString() + "'\nparagraph 0 ''");
  EXPECT_EQ(literal.adaptations, adaptations({Adaptations::deepNesting}));
  EXPECT_TRUE(literal.isStructured);
}

TEST(MarkdownReader, RunawayShapesTakeTheLiteralPath) {
  // Each copy opens an image that is not closed and holds an empty link, 120,000 characters in
  // all. They must come back unchanged in one block.
  const QString brackets = QString("![[]()").repeated(20'000);
  const ClipboardDocument fromBrackets = readMarkdown(brackets);
  ASSERT_EQ(fromBrackets.blocks.size(), 1u);
  EXPECT_EQ(fromBrackets.blocks[0].text, brackets);
  EXPECT_EQ(fromBrackets.adaptations, adaptations({Adaptations::deepNesting}));

  // Short rows are filled up to the header width, so some 21,000 characters would grow into 3000
  // body rows of 3000 cells, nine million in all.
  const QString wide =
      "|" + QString("a|").repeated(3000) + "\n|" + QString("-|").repeated(3000) + "\n" + QString("|x\n").repeated(3000);
  EXPECT_EQ(readMarkdown(wide).adaptations, adaptations({Adaptations::deepNesting}));

  // Ordinary links and images by the thousand are no hazard.
  const ClipboardDocument links = readMarkdown(QString("[a](https://example.com) ![b](x) ").repeated(20'000));
  EXPECT_TRUE(links.adaptations.contains(Adaptations::imagesAsLinks.toString()));
  EXPECT_FALSE(links.adaptations.contains(Adaptations::deepNesting.toString()));
}

} // namespace
} // namespace velmora

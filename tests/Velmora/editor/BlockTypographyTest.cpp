// Blocks as editor text: paragraph texts, attributes, spacing, tables,
// marks and chips.
#include "EditorTestSupport.h"

#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/TypographyNeighbours.h"
#include "Velmora/editor/document/WritingPalette.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

namespace read = EditorValueReading;

// The value is dereferenced unchecked, so the attributes passed in must carry a paragraph style.
// The two helpers below have the same precondition for their keys.
EditorParagraphStyle styleOf(const EditorAttributes& attributes) {
  return *read::value<EditorParagraphStyle>(attributes.find(EditorKey::paragraphStyle));
}

EditorFont fontOf(const EditorAttributes& attributes) {
  return *read::value<EditorFont>(attributes.find(EditorKey::font));
}

// The key defaults to the text colour; the highlight check passes the background key instead.
EditorInk inkOf(const EditorAttributes& attributes, EditorKey key = EditorKey::foregroundColor) {
  return *read::value<EditorInk>(attributes.find(key));
}

// The whole list is handed over even when a range is given, because a block's rendering can depend
// on blocks outside the range, as a contents block does on the headings around it.
AttributedText rendered(const std::vector<Block>& blocks, std::optional<BlockRange> range = std::nullopt) {
  return BlockTypography::render(blocks, testContext(), range);
}

TEST(BlockTypography, ParagraphTextsAndLineFeeds) {
  const std::vector<Block> abc = {block("a", BlockKind::paragraph, "a"), block("b", BlockKind::paragraph, "b"),
                                  block("c", BlockKind::paragraph, "c")};
  EXPECT_EQ(rendered(abc).string(), "a\nb\nc");
  // Ranges are half-open, so {2, 3} is the third block alone. As the last of the list it has no
  // line feed.
  EXPECT_EQ(rendered(abc, BlockRange{2, 3}).string(), "c");
  // Block a keeps its line feed although nothing after it is rendered: what counts is its place in
  // the full list, not in the range.
  EXPECT_EQ(rendered(abc, BlockRange{0, 1}).string(), "a\n");
  EXPECT_EQ(rendered({}).string(), "");

  struct Case {
    Block block;
    QString text;
  };
  // The bold mark covers "x" so that the check after the loop can show that code ignores marks.
  Block code = block("k", BlockKind::code, "x\ny");
  code.marks = {TextMark{.start = 0, .length = 1, .bold = true}};
  // Each block must remain a single paragraph, so line breaks inside a text become U+2028. Blocks
  // with no text to show get one placeholder character, which gives their attributes something to
  // sit on, and the texts of the divider and the image do not appear.
  const Case cases[] = {
      {code, u"x\u2028y"_qs},
      {block("k", BlockKind::code), u"\u200B"_qs},
      {block("d", BlockKind::divider, "ignored"), u"\u200B"_qs},
      {block("i", BlockKind::image, "caption"), u"\uFFFC"_qs},
      {block("t", BlockKind::contents), u"\uFFFC"_qs},
      // What no paragraph can hold becomes a line separator, one for one.
      {block("p", BlockKind::paragraph, "a\nb\rc\u2029d"), u"a\u2028b\u2028c\u2028d"_qs},
  };
  for (const Case& c : cases) {
    const AttributedText text = rendered({c.block});
    EXPECT_EQ(text.string(), c.text) << c.block.id.toStdString();
  }
  const AttributedText codeText = rendered({code});
  EXPECT_EQ(read::boolean(codeText.attributesAt(0), EditorKey::inlineBold), false); // code takes no marks
  // The placeholder of an empty code block is flagged, which tells it apart from a character
  // belonging to the text.
  EXPECT_TRUE(read::isTrue(rendered({block("k", BlockKind::code)}).attributesAt(0), EditorKey::codePlaceholder));
  EXPECT_TRUE(rendered({block("i", BlockKind::image)}).attributesAt(0).contains(EditorKey::attachment));
}

TEST(BlockTypography, AttributesOfEveryParagraph) {
  Block heading = block("h", BlockKind::heading1, "Title");
  const EditorAttributes attributes = BlockTypography::attributes(heading, false);
  EXPECT_EQ(read::string(attributes, EditorKey::blockID), "h");
  EXPECT_EQ(read::string(attributes, EditorKey::blockKind), "heading1");
  EXPECT_EQ(read::boolean(attributes, EditorKey::blockChecked), false);
  EXPECT_EQ(read::integer(attributes, EditorKey::blockIndent), 0);
  EXPECT_EQ(read::boolean(attributes, EditorKey::inlineBold), false);
  EXPECT_EQ(fontOf(attributes), EditorFont::system(26, EditorFont::Weight::semibold));
  // Keys for optional data are left out when the block has none, rather than being written with an
  // empty value.
  EXPECT_FALSE(attributes.contains(EditorKey::taskPlanning));
  EXPECT_FALSE(attributes.contains(EditorKey::writingMetadata));

  EXPECT_EQ(BlockTypography::font(BlockKind::heading2), EditorFont::system(20, EditorFont::Weight::semibold));
  EXPECT_EQ(BlockTypography::font(BlockKind::heading3), EditorFont::system(17, EditorFont::Weight::semibold));
  EXPECT_EQ(BlockTypography::font(BlockKind::code), EditorFont::monospaced(14));
  EXPECT_EQ(BlockTypography::font(BlockKind::bullet), EditorFont::system(16));

  Block ticked = block("t", BlockKind::todo, "done");
  ticked.checked = true;
  const EditorAttributes tickedAttributes = BlockTypography::attributes(ticked, false);
  EXPECT_EQ(tickedAttributes.value(EditorKey::strikethroughStyle), QVariant(1));
  EXPECT_EQ(inkOf(tickedAttributes).role, EditorInk::Role::mutedLabel);
  Block open = block("o", BlockKind::todo, "open");
  open.task = TaskPlanning::make(false, std::nullopt);
  open.task->planned = TaskDay{2024, 5, 6};
  const EditorAttributes openAttributes = BlockTypography::attributes(open, false);
  EXPECT_FALSE(openAttributes.contains(EditorKey::strikethroughStyle));
  EXPECT_EQ(inkOf(openAttributes).role, EditorInk::Role::label);
  // The planning is stored in encoded form, so it is decoded and compared as a whole to show that
  // nothing was lost.
  EXPECT_EQ(read::decoded<TaskPlanning>(openAttributes.find(EditorKey::taskPlanning)), open.task);
  EXPECT_EQ(styleOf(openAttributes).spacingAfter, 38);
  EXPECT_EQ(inkOf(BlockTypography::attributes(block("q", BlockKind::quote), false)).role, EditorInk::Role::mutedLabel);
}

TEST(BlockTypography, SpacingAndIndents) {
  struct Case {
    const char* name;
    Block block;
    bool afterTable;
    // The order matches the rows below: spacing before and after, head indent, tail indent. The
    // head value is checked for the first line too, so no case has a hanging indent.
    double before, after, head, tail;
  };
  // Two levels indent a paragraph by 48, which is 24 a level. Three levels make 72, and the
  // bullet's 100 leaves 28 more, the same 28 a quote has without any indent.
  Block bullet = block("b", BlockKind::bullet);
  bullet.indent = 3;
  // Code is given an indent and a preceding table to show that neither moves it: all four of its
  // values stay 0.
  Block code = block("c", BlockKind::code);
  code.indent = 3;
  Block paragraph = block("p", BlockKind::paragraph);
  paragraph.indent = 2;
  // The 32 points after a table replace a block's own spacing instead of adding to it: a heading's
  // 16 becomes 32, not 48.
  const Case cases[] = {
      {"paragraph", block("p", BlockKind::paragraph), false, 0, 10, 0, 0},
      {"paragraph after a table", block("p", BlockKind::paragraph), true, 32, 10, 0, 0},
      {"heading after a table", block("h", BlockKind::heading2), true, 32, 10, 0, 0},
      {"heading", block("h", BlockKind::heading2), false, 16, 10, 0, 0},
      {"quote", block("q", BlockKind::quote), false, 0, 14, 28, 0},
      {"callout", block("c", BlockKind::callout), false, 12, 22, 28, -12},
      {"bullet three deep", bullet, false, 0, 10, 100, 0},
      {"indented paragraph", paragraph, false, 0, 10, 48, 0},
      {"code three deep, after a table", code, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const EditorParagraphStyle style = BlockTypography::paragraphStyle(c.block, c.afterTable);
    EXPECT_EQ(style.spacingBefore, c.before) << c.name;
    EXPECT_EQ(style.spacingAfter, c.after) << c.name;
    EXPECT_EQ(style.headIndent, c.head) << c.name;
    EXPECT_EQ(style.firstLineHeadIndent, c.head) << c.name;
    EXPECT_EQ(style.tailIndent, c.tail) << c.name;
  }
  const EditorParagraphStyle codeStyle = BlockTypography::paragraphStyle(code, false);
  EXPECT_TRUE(codeStyle.code);
  EXPECT_EQ(codeStyle.lineSpacing, 4);
  EXPECT_EQ(codeStyle.tabIntervalSpaces, 2);
  // Whether a table precedes comes from the list.
  Block table = block("t", BlockKind::table);
  // The empty table yields "\n" and the paragraph "x", so the last character is the paragraph's
  // and carries its spacing.
  const AttributedText text = rendered({table, block("p", BlockKind::paragraph, "x")});
  EXPECT_EQ(styleOf(text.attributesAt(text.length() - 1)).spacingBefore, 32);
}

// Stands in for the editor's column measuring: it answers with a recognisable width of 50 per
// column and records how much room it was offered.
class FixedWidths final : public TypographyNeighbours {
public:
  std::vector<double> tableColumnWidths(const Block&, int columns, double available) const override {
    seen = available;
    return std::vector<double>(static_cast<std::size_t>(columns), 50);
  }
  // Mutable because the overridden method is const yet has to note its argument.
  mutable double seen = 0;
};

TEST(BlockTypography, Tables) {
  Block empty = block("t", BlockKind::table);
  const AttributedText emptyText = rendered({empty});
  EXPECT_EQ(emptyText.string(), "\n"); // one empty cell, ended by its own line feed
  // A table block without cells still counts as one column, so there is a cell to hold the caret's
  // paragraph.
  EXPECT_EQ(styleOf(emptyText.attributesAt(0)).cell->table->columns, 1);

  Block ragged = block("t", BlockKind::table);
  // The rows have two and three cells. The widest sets the column count, and the short row is
  // padded with an empty cell, which is the bare line feed after "b\n" in the expected string.
  ragged.cells = {{"a", "b"}, {"c", "d", "e"}};
  const AttributedText raggedText = rendered({ragged});
  EXPECT_EQ(raggedText.string(), "a\nb\n\nc\nd\ne\n");
  const EditorAttributes first = raggedText.attributesAt(0);
  EXPECT_EQ(styleOf(first).cell->table->columns, 3);
  // Without neighbours to measure, the columns share the width evenly: 600 less 12 is 588, or 196
  // for each of three.
  EXPECT_EQ(styleOf(first).cell->table->columnWidths, std::vector<double>(3, (600.0 - 12) / 3));
  EXPECT_EQ(styleOf(first).lineSpacing, 3);
  EXPECT_EQ(read::string(first, EditorKey::blockKind), "table");
  // No presentation: a header row, no header column, nothing attached.
  EXPECT_FALSE(first.contains(EditorKey::tablePresentation));
  EXPECT_EQ(fontOf(first).weight, EditorFont::Weight::semibold);
  EXPECT_TRUE(styleOf(first).cell->header);
  // "a\nb\n\n" takes up offsets 0 to 4, so the second row begins at 5.
  const EditorAttributes secondRow = raggedText.attributesAt(5); // "c"
  EXPECT_EQ(read::integer(secondRow, EditorKey::tableRow), 1);
  EXPECT_EQ(read::integer(secondRow, EditorKey::tableColumn), 0);
  EXPECT_EQ(fontOf(secondRow).weight, EditorFont::Weight::regular);

  // The same cells with the header moved from the first row to the first column, so a cell that
  // was a header before must lose it.
  Block styled = ragged;
  SimpleTableStyle style;
  style.headerRow = false;
  style.headerColumn = true;
  styled.tablePresentation = style;
  FixedWidths widths;
  TypographyContext context = testContext();
  // A width of 50 lies below the minimum, which makes the lower bound visible in what the
  // neighbour is offered.
  context.width = 50;
  context.neighbours = &widths;
  // Rendered directly, since the `rendered` helper always uses the plain test context and would
  // drop the width and the neighbour.
  const AttributedText styledText = BlockTypography::render(std::vector<Block>{styled}, context);
  EXPECT_EQ(widths.seen, 80); // at least 80 points are offered
  EXPECT_EQ(read::decoded<SimpleTableStyle>(styledText.attributesAt(0).find(EditorKey::tablePresentation)), style);
  EXPECT_TRUE(styleOf(styledText.attributesAt(0)).cell->header);  // column 0
  // Offset 2 is "b", which was a header cell under the default style.
  EXPECT_FALSE(styleOf(styledText.attributesAt(2)).cell->header); // row 0, column 1
  EXPECT_EQ(styleOf(styledText.attributesAt(0)).cell->table->columnWidths, std::vector<double>(3, 50));
  // A text ending in a table ends with a line feed and has no last line of its own.
  EXPECT_TRUE(styledText.trailing().isEmpty());
}

TEST(BlockTypography, ContentsListsEveryNonEmptyHeading) {
  const std::vector<Block> blocks = {block("h1", BlockKind::heading1, "One"), block("c", BlockKind::contents),
                                     block("h2", BlockKind::heading2, ""), block("h3", BlockKind::heading3, "Three")};
  // Only the contents block is rendered, yet its outline draws on the whole list: "One" before it
  // and "Three" after it, with the empty heading2 left out.
  const AttributedText text = rendered(blocks, BlockRange{1, 2});
  const auto object = read::value<EditorObject>(text.attributesAt(0).find(EditorKey::attachment));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->outline, (std::vector<Block>{blocks[0], blocks[3]}));
  Block indented = block("i", BlockKind::image);
  indented.indent = 2;
  // Two levels of indent take 48 of the 600 points and another 10 are held back, leaving 542.
  EXPECT_EQ(read::value<EditorObject>(rendered({indented}).attributesAt(0).find(EditorKey::attachment))->maxWidth,
            600 - 48 - 10);
}

TEST(BlockTypography, MarksAsAttributes) {
  // Renders a single block, so offsets in the result are the same as the offsets of the marks.
  auto marked = [](BlockKind kind, const QString& text, std::vector<TextMark> marks) {
    Block b = block("m", kind, text);
    b.marks = std::move(marks);
    return rendered({b});
  };
  // Marks that do not fit the text are skipped whole.
  for (const TextMark& bad :
       {TextMark{.start = 5, .length = 3, .bold = true}, TextMark{.start = 0, .length = 0, .bold = true},
        TextMark{.start = -1, .length = 2, .bold = true},
        TextMark{.start = 1, .length = std::numeric_limits<std::int64_t>::max(), .bold = true}}) {
    // A single run shows that no part was styled; clipping the first mark to the seven characters
    // would have split off a second run. The last mark's start plus length exceeds the 64-bit
    // range, so the bounds check must not depend on that sum.
    const AttributedText text = marked(BlockKind::paragraph, "1234567", {bad});
    EXPECT_EQ(text.runs().size(), 1u);
  }
  const AttributedText heading = marked(BlockKind::heading1, "Bold", {TextMark{.start = 0, .length = 2, .bold = true}});
  // Bold raises the heading from semibold to bold and keeps its size of 26.
  EXPECT_EQ(fontOf(heading.attributesAt(0)), EditorFont::system(26, EditorFont::Weight::bold));
  EXPECT_TRUE(read::isTrue(heading.attributesAt(0), EditorKey::inlineBold));
  EXPECT_EQ(read::boolean(heading.attributesAt(2), EditorKey::inlineBold), false);

  // Styles combine: code selects the monospaced font, bold sets its weight, and the highlight
  // becomes a background ink at 0.15 opacity.
  TextMark codeHighlight{.start = 0, .length = 2, .bold = true, .code = true};
  codeHighlight.highlight = WritingColor::green;
  const AttributedText code = marked(BlockKind::paragraph, "ab", {codeHighlight});
  EXPECT_EQ(fontOf(code.attributesAt(0)), EditorFont::monospaced(14, EditorFont::Weight::bold));
  EXPECT_EQ(inkOf(code.attributesAt(0), EditorKey::backgroundColor), EditorInk::writing(WritingColor::green, 0.15));

  // A link with a refused scheme loses both the link and its underline, while the italic of the
  // same mark still applies.
  TextMark refused{.start = 0, .length = 2, .italic = true};
  refused.link = QStringLiteral("javascript:alert(1)");
  const EditorAttributes refusedAttributes = marked(BlockKind::paragraph, "ab", {refused}).attributesAt(0);
  EXPECT_FALSE(refusedAttributes.contains(EditorKey::link));
  EXPECT_FALSE(refusedAttributes.contains(EditorKey::underlineStyle));
  EXPECT_TRUE(fontOf(refusedAttributes).italic);

  // Chips need their placeholder; their other styles apply anyway.
  TextMark date{.start = 0, .length = 1, .bold = true};
  date.dateMention = DateMention{QStringLiteral("D"), Timestamp{0}, false, QStringLiteral("UTC")};
  const EditorAttributes notChip = marked(BlockKind::paragraph, "x", {date}).attributesAt(0);
  EXPECT_FALSE(notChip.contains(EditorKey::attachment));
  EXPECT_FALSE(notChip.contains(EditorKey::dateMention));
  EXPECT_TRUE(read::isTrue(notChip, EditorKey::inlineBold));

  Block tickedChip = block("t", BlockKind::todo, u"\uFFFC"_qs);
  tickedChip.marks = {date};
  tickedChip.checked = true;
  const EditorAttributes chip = rendered({tickedChip}).attributesAt(0);
  const auto object = read::value<EditorObject>(chip.find(EditorKey::attachment));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->kind, EditorObject::Kind::dateChip);
  EXPECT_TRUE(object->completed);
  EXPECT_EQ(read::decoded<DateMention>(chip.find(EditorKey::dateMention)), date.dateMention);
  EXPECT_TRUE(read::string(chip, EditorKey::toolTip)->endsWith(u" · UTC"));

  // The mention's file address is refused, so no chip appears even though the placeholder is
  // there. The mark's ordinary web link must not step in for it.
  TextMark badLink{.start = 0, .length = 1};
  badLink.linkMention = LinkMention{QStringLiteral("file:///etc/passwd"), std::nullopt};
  badLink.link = QStringLiteral("https://example.com");
  const EditorAttributes noChip = marked(BlockKind::paragraph, u"\uFFFC"_qs, {badLink}).attributesAt(0);
  EXPECT_FALSE(noChip.contains(EditorKey::attachment));
  EXPECT_FALSE(noChip.contains(EditorKey::link)); // a chip's link is never a text link
}

TEST(WritingPalette, ColoursByAppearance) {
  // The first field is dark and the second is higher contrast, as the four combinations show.
  const EditorAppearance light, dark{true, false}, lightContrast{false, true}, darkContrast{true, true};
  EXPECT_EQ(WritingPalette::ink(WritingColor::blue, dark), QColor::fromRgbF(0.36f, 0.65f, 1.0f));
  // Gray has no ink of its own but follows the muted ink, and so changes with the appearance.
  EXPECT_EQ(WritingPalette::ink(WritingColor::gray, light), WritingPalette::mutedInk(light));
  EXPECT_EQ(WritingPalette::ink(WritingColor::gray, dark), WritingPalette::mutedInk(dark));
  EXPECT_EQ(WritingPalette::mutedInk(light), QColor(111, 111, 111));
  // Higher contrast moves the muted ink away from the background: darker on light, 111 to 80, and
  // lighter on dark, 162 to 200.
  EXPECT_EQ(WritingPalette::mutedInk(lightContrast), QColor(80, 80, 80));
  EXPECT_EQ(WritingPalette::mutedInk(dark), QColor(162, 162, 162));
  EXPECT_EQ(WritingPalette::mutedInk(darkContrast), QColor(200, 200, 200));
  EXPECT_EQ(WritingPalette::highlight(WritingColor::red, light).alpha, 0.15);
  // Higher contrast doubles the opacity of a highlight, from 0.15 to 0.30.
  EXPECT_EQ(WritingPalette::highlight(WritingColor::red, lightContrast).alpha, 0.30);
  const QColor highlighted = WritingPalette::resolve(WritingPalette::highlight(WritingColor::red, light), light);
  // QColor::rgb() leaves out the alpha, so this compares the hue alone and the opacity is checked
  // separately, with a tolerance because QColor stores it rounded.
  EXPECT_EQ(highlighted.rgb(), WritingPalette::ink(WritingColor::red, light).rgb());
  EXPECT_NEAR(highlighted.alphaF(), 0.15, 0.01);
}

} // namespace
} // namespace velmora::testing

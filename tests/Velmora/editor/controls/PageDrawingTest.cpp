/*
 * Checks the rules that give a page its placeholder texts, markers, rules and backgrounds, with
 * plain values and no view. Placeholders come from a block together with a context describing the
 * caret. The rectangles come from the column's left edge and width, the block's indent and its
 * first line, so each expected number can be worked out by hand. Nothing is shared between the
 * tests.
 */
#include "Velmora/editor/controls/PageDrawing.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct PlaceholderCase {
  const char* name;
  BlockKind kind;
  QString text;
  PageDrawing::PlaceholderContext context;
  std::optional<QString> expected;
};

// The usual context: a bare caret inside the block. Rows that need another state build the context
// themselves. The paragraph is the text the view holds at the caret, which can differ from the
// block's stored text.
PageDrawing::PlaceholderContext caretIn(QString paragraph = {}, bool sole = false, bool task = false) {
  return {.caretOnly = true,
          .atCaret = true,
          .caretParagraph = std::move(paragraph),
          .taskEditing = task,
          .soleBlock = sole};
}

// An empty block is not enough: the view's paragraph must be empty too, or hold just a line feed.
// A zero-width space counts as empty in code alone, and marked text such as "か" suppresses the
// placeholder while the stored text is still empty. Task editing overrides the wording of the
// kind.
TEST(PageDrawing, PlaceholderRules) {
  const std::vector<PlaceholderCase> cases = {
      {"sole paragraph", BlockKind::paragraph, {}, caretIn({}, true), u"Write a thought, or type / for blocks…"_qs},
      {"one of several", BlockKind::paragraph, {}, caretIn(), u"Type / for blocks"_qs},
      {"paragraph's line feed", BlockKind::paragraph, {}, caretIn(u"\n"_qs), u"Type / for blocks"_qs},
      {"heading", BlockKind::heading2, {}, caretIn(), u"Heading"_qs},
      {"bullet", BlockKind::bullet, {}, caretIn(), u"List item"_qs},
      {"numbered", BlockKind::numbered, {}, caretIn(), u"List item"_qs},
      {"to-do", BlockKind::todo, {}, caretIn(), u"To-do"_qs},
      {"quote", BlockKind::quote, {}, caretIn(), u"Quote"_qs},
      {"callout", BlockKind::callout, {}, caretIn(), u"Something worth keeping in view…"_qs},
      {"toggle", BlockKind::toggle, {}, caretIn(), u"Toggle heading"_qs},
      {"empty code's zero-width space", BlockKind::code, {}, caretIn(QString(QChar(0x200B))), u"Write code…"_qs},
      {"zero-width space elsewhere", BlockKind::paragraph, {}, caretIn(QString(QChar(0x200B))), std::nullopt},
      {"task editing, any kind", BlockKind::heading1, {}, caretIn({}, false, true), u"What needs doing?"_qs},
      {"text", BlockKind::paragraph, u"a"_qs, caretIn(), std::nullopt},
      {"divider", BlockKind::divider, {}, caretIn(), std::nullopt},
      {"table", BlockKind::table, {}, caretIn(), std::nullopt},
      {"caret elsewhere", BlockKind::paragraph, {}, {.caretOnly = true, .atCaret = false}, std::nullopt},
      {"a selection or marked text", BlockKind::paragraph, {}, {.caretOnly = false, .atCaret = true}, std::nullopt},
      {"paragraph holds marked text", BlockKind::paragraph, {}, caretIn(u"か"_qs), std::nullopt},
  };
  for (const PlaceholderCase& c : cases) {
    const Block block = Block::make(u"B"_qs, c.kind, c.text);
    EXPECT_EQ(PageDrawing::placeholder(block, c.context), c.expected) << c.name;
  }
}

// The left edge is 60 + 48 − 8 = 100 and the width 600 − 48 + 16 = 568; the height is 50 + 16 =
// 66. With a column of 40 the same sum gives 8, so the minimum of 40 applies.
TEST(PageDrawing, MarkersRulesAndBackgroundsFollowTheIndent) {
  const QRectF line(60, 100, 500, 20);
  Block callout = Block::make(u"C"_qs, BlockKind::callout, u"x"_qs);
  callout.indent = 2;
  // 2 × 24 − 8 right of the column; 8 points above and below the text.
  EXPECT_EQ(PageDrawing::calloutBackground(callout, 60, 600, line, 50), QRectF(100, 92, 568, 66));
  // Never narrower than 40 points.
  EXPECT_EQ(PageDrawing::calloutBackground(callout, 60, 40, line, 20).width(), 40);

  Block quote = Block::make(u"Q"_qs, BlockKind::quote, u"x"_qs);
  EXPECT_EQ(PageDrawing::quoteRule(quote, 60, line, 64), QRectF(62, 100, 2, 64));
  quote.indent = 1;
  // One indent step of 24 and an inset of 2: 60 + 24 + 2 = 86. The unindented quote rule above has
  // the same inset, at 62.
  EXPECT_EQ(PageDrawing::markerX(quote, 60), 86);

  // The line lies 1 point below the middle of the text line, at 110 + 1. Its selection adds 4
  // points above and below: it starts at 107 and is 4 + 0.7 + 4 = 8.7 high.
  EXPECT_EQ(PageDrawing::dividerLine(60, 600, line), QRectF(60, 111, 600, 0.7));
  EXPECT_EQ(PageDrawing::dividerSelection(60, 600, line), QRectF(60, 107, 600, 8.7));
  EXPECT_EQ(PageDrawing::calloutSymbol(callout, 60, line), QRectF(60 + 48 + 2 + 2, 101, 16, 18));
}

TEST(PageDrawing, OrdinalsAndHeights) {
  const QHash<QString, int> ordinals{{u"A"_qs, 3}};
  EXPECT_EQ(PageDrawing::ordinalMarker(ordinals, u"A"_qs), u"3."_qs);
  // A numbered block missing from the ordinals is numbered 1.
  EXPECT_EQ(PageDrawing::ordinalMarker(ordinals, u"Z"_qs), u"1."_qs);

  const QRectF line(0, 100, 10, 20);
  EXPECT_EQ(PageDrawing::blockHeight(line, std::nullopt), 20);
  // The second argument is the bottom edge of the block's text, not a height: 164 − 100 = 64. A
  // bottom of 110 would give 10, so the first line's 20 is used, as it is when no bottom is known.
  EXPECT_EQ(PageDrawing::blockHeight(line, 164.0), 64);
  // Never shorter than the first line.
  EXPECT_EQ(PageDrawing::blockHeight(line, 110.0), 20);
}

} // namespace
} // namespace velmora

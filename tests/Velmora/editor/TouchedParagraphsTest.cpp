// Decoding only the paragraphs one edit touched gives exactly what decoding
// the whole text gives, over random block lists and random edits that break,
// join, insert and remove paragraphs; and it declines where it cannot know.
#include "EditorTestSupport.h"
#include "RandomBlocks.h"

#include "Velmora/editor/TouchedParagraphs.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora::testing {
namespace {

class TouchedParagraphs : public ::testing::TestWithParam<Holder> {};

// One random edit of the text, made the way a text view makes it: a typed
// paragraph break takes the attributes of the character before it (so both
// halves carry the same block id), a removal joins what it spans.
struct TextEdit {
  TextRange replaced;
  AttributedText replacement;

  WritingCharacterEdit recorded() const {
    return {{replaced.location, replacement.length()}, replacement.length() - replaced.length};
  }
  void apply(EditorText& text) const { text.replace(replaced, replacement); }
};

TextEdit randomEdit(const EditorText& text, std::mt19937& random) {
  const auto pick = [&](qsizetype below) { return below <= 0 ? 0 : static_cast<qsizetype>(random() % below); };
  const qsizetype length = text.length();
  const qsizetype at = pick(length + 1);
  const EditorAttributes here = length == 0 ? EditorAttributes{} : text.attributes(std::min(at, length - 1));
  switch (pick(4)) {
  case 0: return {{at, 0}, AttributedText(u"\n", here)};
  case 1: {
    const qsizetype end = std::min(length, at + 1 + pick(12));
    return {{std::min(at, end), end - std::min(at, end)}, AttributedText()};
  }
  case 2: return {{at, 0}, AttributedText(u"xy\nz", here)};
  default: {
    const qsizetype end = std::min(length, at + pick(6));
    return {{std::min(at, end), end - std::min(at, end)}, AttributedText(u"q\n", here)};
  }
  }
}

TEST_P(TouchedParagraphs, GiveWhatDecodingTheWholeTextGives) {
  int decoded = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    ListMaker maker(seed);
    std::mt19937 random(seed);
    const AttributedText rendered = BlockTypography::render(maker.list(), testContext());
    TextHolder shownText(GetParam(), rendered);
    const std::vector<Block> shown = BlockTypography::decode(*shownText, shownText->trailingAttributes());

    TextHolder whole(GetParam(), rendered);
    TextHolder touched(GetParam(), rendered);
    const TextEdit edit = randomEdit(*whole, random);
    edit.apply(*whole);
    edit.apply(*touched);

    CountingIdentifiers wholeIDs, touchedIDs;
    const EditorAttributes typing = whole->trailingAttributes();
    const std::vector<Block> expected = BlockTypography::decode(*whole, typing, std::ref(wholeIDs));
    const std::optional<TouchedDecoding> result =
        decodeTouchedParagraphs(*touched, shown, edit.recorded(), typing, std::ref(touchedIDs));
    if (!result) continue;
    ++decoded;
    ASSERT_EQ(result->applied(shown), expected) << "seed " << seed;
    ASSERT_LE(result->first, result->last) << "seed " << seed;
    // The repairs reached the text too: the next edit starts from the same text.
    ASSERT_EQ(snapshot(*touched), snapshot(*whole)) << "seed " << seed;
  }
  // Most edits are decoded from their paragraphs (tables and edits of
  // nothing but an empty last line are not).
  EXPECT_GT(decoded, 250);
}

TEST_P(TouchedParagraphs, AParagraphBreakDecodesTwoBlocksAndKeepsTheRest) {
  const std::vector<Block> blocks{block("A", BlockKind::paragraph, "one"), block("B", BlockKind::heading2, "two words"),
                                  block("C", BlockKind::paragraph, "three")};
  TextHolder text(GetParam(), BlockTypography::render(blocks, testContext()));
  const qsizetype at = 4 + 3; // "two|" inside B
  text->replace({at, 0}, AttributedText(u"\n", text->attributes(at)));
  CountingIdentifiers ids;
  const auto result = decodeTouchedParagraphs(*text, blocks, {{at, 1}, 1}, text->trailingAttributes(), std::ref(ids));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->first, 1);
  EXPECT_EQ(result->last, 2);
  ASSERT_EQ(result->decoded.size(), 2u);
  EXPECT_EQ(result->decoded[0].id, "B");
  EXPECT_EQ(result->decoded[0].text, "two");
  EXPECT_EQ(result->decoded[1].id, "N1");
  EXPECT_EQ(result->decoded[1].kind, BlockKind::heading2);
  EXPECT_EQ(result->decoded[1].text, " words");
  const std::vector<Block> whole = result->applied(blocks);
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(whole[0], blocks[0]);
  EXPECT_EQ(whole[3], blocks[2]);
}

TEST_P(TouchedParagraphs, DeclineATableCellAndNeighboursTheListDoesNotHave) {
  Block table = block("T", BlockKind::table);
  table.cells = {{"a", "b"}};
  const std::vector<Block> blocks{block("A", BlockKind::paragraph, "one"), table,
                                  block("C", BlockKind::paragraph, "x")};
  TextHolder text(GetParam(), BlockTypography::render(blocks, testContext()));
  const qsizetype cell = 4; // the first cell's text
  text->replace({cell, 0}, AttributedText(u"\n", text->attributes(cell)));
  EXPECT_FALSE(decodeTouchedParagraphs(*text, blocks, {{cell, 1}, 1}, text->trailingAttributes()));

  TextHolder other(GetParam(), BlockTypography::render(blocks, testContext()));
  other->replace({1, 0}, AttributedText(u"\n", other->attributes(1)));
  // The list shown no longer has the table that follows the edit.
  EXPECT_FALSE(
      decodeTouchedParagraphs(*other, std::vector<Block>{blocks[2]}, {{1, 1}, 1}, other->trailingAttributes()));
}

INSTANTIATE_TEST_SUITE_P(Editor, TouchedParagraphs, ::testing::Values(Holder::memory, Holder::document), holderName);

} // namespace
} // namespace velmora::testing

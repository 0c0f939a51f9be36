// Blocks rendered into either editor text and decoded back are the blocks
// that went in.
#include "EditorTestSupport.h"

#include "core/model/WritingStructure.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Runs each check once per Holder value, memory and document, so both kinds of editor text must
// meet the same expectations. The tests render blocks to attributed text, load it into a
// TextHolder and decode it again, mostly through roundTrip; one looks at the held text itself
// instead of the decoded blocks.
class RoundTrip : public ::testing::TestWithParam<Holder> {};

std::vector<Block> roundTrip(Holder holder, const std::vector<Block>& blocks) {
  TextHolder text(holder, BlockTypography::render(blocks, testContext()));
  CountingIdentifiers ids;
  // std::ref makes decode draw on this one counter instead of a copy of it.
  return BlockTypography::decode(*text, text->trailingAttributes(), std::ref(ids));
}

TEST_P(RoundTrip, EveryKindOfBlockComesBackUnchanged) {
  const std::vector<Block> blocks = fixtureBlocks();
  const std::vector<Block> decoded = roundTrip(GetParam(), blocks);
  // Stops here on a mismatch, since the loop below indexes decoded by the positions of blocks.
  ASSERT_EQ(decoded.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(decoded[i], blocks[i]) << "block " << blocks[i].id.toStdString();
}

TEST_P(RoundTrip, FoldedToggleShowsOnlyItself) {
  const std::vector<Block> shown = WritingStructure::visible(fixtureBlocks(), {QStringLiteral("TG")});
  // Without a block actually hidden, the comparison below would pass while testing no fold.
  ASSERT_LT(shown.size(), fixtureBlocks().size());
  EXPECT_EQ(roundTrip(GetParam(), shown), shown);
}

TEST_P(RoundTrip, DecodingLeavesTheTextAsRendered) {
  const AttributedText rendered = BlockTypography::render(fixtureBlocks(), testContext());
  TextHolder text(GetParam(), rendered);
  const TextSnapshot before = snapshot(*text);
  // The decoded blocks are dropped: only a change to the held text matters here.
  BlockTypography::decode(*text, text->trailingAttributes());
  EXPECT_EQ(snapshot(*text), before);
  EXPECT_EQ(before, snapshot(rendered));
}

TEST_P(RoundTrip, ListsEndingInTablesOrEmptyBlocks) {
  Block table = block("TB", BlockKind::table);
  table.cells = {{"a", "b"}};
  // With table.id "TB", the third list pairs it with T2, a one-cell table, so two tables with
  // different ids stand side by side.
  const std::vector<std::vector<Block>> lists = {
      {table},
      {table, block("P", BlockKind::paragraph)},
      {table, table.id == "TB" ? Block::make("T2", BlockKind::table, {}, {}, false, 0, {{"x"}}) : table},
      {block("P", BlockKind::paragraph, "x"), table},
      {block("E", BlockKind::paragraph)},
      {block("H", BlockKind::heading1, "Title"), block("E", BlockKind::quote)},
      {block("I", BlockKind::image)},
  };
  for (const auto& blocks : lists) EXPECT_EQ(roundTrip(GetParam(), blocks), blocks);
}

INSTANTIATE_TEST_SUITE_P(Editor, RoundTrip, ::testing::Values(Holder::memory, Holder::document), holderName);

} // namespace
} // namespace velmora::testing

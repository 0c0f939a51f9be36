// Ticking tasks restyles their paragraphs in place.
#include "EditorTestSupport.h"

#include "Velmora/editor/EditorCompletionUpdate.h"
#include "Velmora/editor/document/EditorValueReading.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

Block todo(const QString& id, const QString& text = {}) {
  return block(id, BlockKind::todo, text);
}

// Takes its list by value, so calls can be nested and the caller's blocks stay as they were. With
// a completion time the date follows the new check: checking sets it, unchecking clears it.
// Passing nullopt flips the check alone and leaves the task untouched.
std::vector<Block> ticked(std::vector<Block> blocks, std::size_t at,
                          std::optional<Timestamp> completed = Timestamp{5}) {
  blocks[at].checked = !blocks[at].checked;
  if (completed) {
    // A to-do without planning gets an empty one first, because the next line writes through the
    // optional.
    if (!blocks[at].task) blocks[at].task = TaskPlanning{};
    blocks[at].task->completed = blocks[at].checked ? completed : std::nullopt;
  }
  return blocks;
}

TEST(CompletionChangedIndices, OnlyCheckAndCompletionOfToDos) {
  const std::vector<Block> from = {todo("a", "one"), block("p", BlockKind::paragraph, "p"), todo("b", "two")};
  using Indices = std::optional<std::vector<qsizetype>>;
  // No difference is an engaged but empty list. That is another answer than nullopt, which means
  // the change is more than ticks.
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, from), Indices(std::vector<qsizetype>{}));
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, ticked(ticked(from, 0), 2)),
            Indices(std::vector<qsizetype>{0, 2}));
  // A missing task counts as an empty one: gaining only a completion date is a tick.
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, ticked(from, 0)), Indices(std::vector<qsizetype>{0}));

  // A planned day that changes together with the tick makes the whole answer nullopt, not a list
  // without that block.
  std::vector<Block> planned = ticked(from, 0);
  planned[0].task->planned = TaskDay{2024, 1, 2};
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, planned), std::nullopt);
  // The check flag counts only on a to-do; the same flip on the paragraph at index 1 is refused.
  std::vector<Block> paragraph = from;
  paragraph[1].checked = true;
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, paragraph), std::nullopt);
  std::vector<Block> retexted = ticked(from, 0);
  retexted[0].text = "changed";
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, retexted), std::nullopt);
  // Two empty lists are refused, although two equal lists with blocks in them are accepted above.
  EXPECT_EQ(EditorCompletionUpdate::changedIndices({}, {}), std::nullopt);
  EXPECT_EQ(EditorCompletionUpdate::changedIndices(from, std::vector<Block>{from[0]}), std::nullopt);
}

// Runs each case on both kinds of text holder. A test must set lastShown_ before it calls apply,
// since that is the side the new blocks are compared with.
class CompletionApply : public ::testing::TestWithParam<Holder> {
protected:
  // Goes the whole way of an update: compare the blocks, read the block ranges out of the text
  // itself, then restyle. False means either that the blocks differ by more than ticks or that the
  // text declined.
  bool apply(EditorText& text, const std::vector<Block>& to) {
    const auto indices = EditorCompletionUpdate::changedIndices(lastShown_, to);
    if (!indices) return false;
    const auto ranges = EditorCompletionUpdate::blockRanges(text);
    return EditorCompletionUpdate::apply(
        to, *indices, text,
        [&](const QString& id) -> std::optional<TextRange> {
          if (!ranges.contains(id)) return std::nullopt;
          return ranges.value(id);
        },
        testContext());
  }
  std::vector<Block> lastShown_;
};

TEST_P(CompletionApply, TickedParagraphsAndChipsMatchAFreshRendering) {
  std::vector<Block> from = fixtureBlocks(); // T1 holds a date and a link chip; the last block is an empty to-do
  lastShown_ = from;
  TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
  std::vector<Block> to = from;
  for (Block& b : to)
    if (b.kind == BlockKind::todo) b.checked = !b.checked;
  // The observer notes replaced characters. It has to stay silent, because a tick may change
  // attributes only, the chips' included.
  std::vector<std::pair<TextRange, QString>> replacements;
  text->setReplacementObserver([&](TextRange range, const QString& by) { replacements.emplace_back(range, by); });
  ASSERT_TRUE(apply(*text, to));
  EXPECT_TRUE(replacements.empty());
  EXPECT_EQ(snapshot(*text), snapshot(BlockTypography::render(to, testContext())));
  // The empty last to-do's tick lives on its line, where decoding finds it.
  EXPECT_TRUE(BlockTypography::decode(*text, text->trailingAttributes()).back().checked);
}

TEST_P(CompletionApply, DeclinesWhenTheTextIsNotTheBlocksText) {
  const std::vector<Block> from = {todo("a", "one"), todo("b", "two")};
  lastShown_ = from;
  TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
  text->replace({1, 0}, AttributedText(u"x", text->attributes(0))); // typed but not yet rendered
  // Taken after the stray "x", so the comparison below shows that a refusal leaves nothing half
  // restyled.
  const TextSnapshot before = snapshot(*text);
  EXPECT_FALSE(apply(*text, ticked(from, 0)));
  EXPECT_EQ(snapshot(*text), before);
  // A text equal only canonically (a composed é against e and an accent)
  // is not the same text.
  const std::vector<Block> accented = {todo("a", QString::fromUtf8("cafe\u0301"))};
  lastShown_ = accented;
  TextHolder composed(GetParam(),
                      BlockTypography::render(std::vector<Block>{todo("a", QString::fromUtf8("café"))}, testContext()));
  EXPECT_FALSE(apply(*composed, ticked(accented, 0)));
  // Calls the update directly with a lookup that knows no block, so index 0 has no range to
  // restyle.
  EXPECT_FALSE(EditorCompletionUpdate::apply(
      from, std::vector<qsizetype>{0}, *text, [](const QString&) { return std::optional<TextRange>{}; },
      testContext()));
}

INSTANTIATE_TEST_SUITE_P(Editor, CompletionApply, ::testing::Values(Holder::memory, Holder::document), holderName);

} // namespace
} // namespace velmora::testing

// The outline as folding, find and the outline panel read it.
#include "Velmora/editor/find/OutlineRules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The text defaults to "x" so that a block counts as having words unless a test passes blank text
// on purpose.
Block outlineBlock(const QString& id, BlockKind kind, std::int64_t indent, const QString& text = "x") {
  Block block = Block::make(id, kind, text);
  block.indent = indent;
  return block;
}

TEST(OutlineRules, AncestorsAreEachShallowerBlockWalkingBack) {
  const std::vector<Block> blocks = {
      outlineBlock("T1", BlockKind::toggle, 0),   outlineBlock("a", BlockKind::paragraph, 1),
      outlineBlock("T2", BlockKind::toggle, 1),   outlineBlock("b", BlockKind::paragraph, 3),
      outlineBlock("c", BlockKind::paragraph, 2), outlineBlock("d", BlockKind::paragraph, 0),
  };
  // From "b" (indent 3) the walk meets T2 at 1, passes "a", which is no shallower than 1, and ends
  // at T1 at 0. The nearest ancestor therefore comes first.
  EXPECT_EQ(OutlineRules::outlineAncestors(blocks, 3), (std::vector<qsizetype>{2, 0}));
  // "b" sits directly above "c" but is deeper (3 against 2), so it is no ancestor.
  EXPECT_EQ(OutlineRules::outlineAncestors(blocks, 4), (std::vector<qsizetype>{2, 0}));
  EXPECT_EQ(OutlineRules::outlineAncestors(blocks, 5), (std::vector<qsizetype>{}));
  EXPECT_EQ(OutlineRules::outlineAncestors(blocks, 0), (std::vector<qsizetype>{}));
  // An index past the six blocks gives an empty list.
  EXPECT_EQ(OutlineRules::outlineAncestors(blocks, 9), (std::vector<qsizetype>{}));

  // Both folded toggles around "b" open; a fold elsewhere stays.
  const QSet<QString> folds{"T1", "T2", "other"};
  EXPECT_EQ(OutlineRules::revealing(folds, blocks, 3), (QSet<QString>{"other"}));
  // "d" has indent 0 and so no ancestors, which leaves the folds as they were.
  EXPECT_EQ(OutlineRules::revealing(folds, blocks, 5), folds);
}

TEST(OutlineRules, TheCurrentHeadingIsTheNearestOneWithWords) {
  // The text of h2 is only spaces and a line separator, which must count as blank.
  const std::vector<Block> blocks = {
      outlineBlock("p0", BlockKind::paragraph, 0), outlineBlock("h1", BlockKind::heading1, 0, "Plans"),
      outlineBlock("p1", BlockKind::paragraph, 0), outlineBlock("h2", BlockKind::heading2, 0, " \u2028 "),
      outlineBlock("p2", BlockKind::paragraph, 1), outlineBlock("h3", BlockKind::heading3, 0, "Later"),
  };
  // No heading stands before p0, so there is no section to name.
  EXPECT_EQ(OutlineRules::currentHeading("p0", blocks), std::nullopt);
  EXPECT_EQ(OutlineRules::currentHeading("h1", blocks), "h1");
  EXPECT_EQ(OutlineRules::currentHeading("p1", blocks), "h1");
  // A blank heading has no section of its own.
  EXPECT_EQ(OutlineRules::currentHeading("p2", blocks), "h1");
  EXPECT_EQ(OutlineRules::currentHeading("h3", blocks), "h3");
  EXPECT_EQ(OutlineRules::currentHeading("missing", blocks), std::nullopt);
}

} // namespace
} // namespace velmora

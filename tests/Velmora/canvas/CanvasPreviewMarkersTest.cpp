// The marks beside a card preview's blocks: list numbering by indent level,
// and where each mark sits beside its block's first line.
#include "Velmora/canvas/CanvasPreviewMarkers.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace CanvasPreviewMarkers;

// All blocks share one id and one text, so the marks expected below can differ only by kind,
// indent and place in the list.
Block shownBlock(BlockKind kind, std::int64_t indent = 0) {
  Block block = Block::make(QStringLiteral("b"), kind, QStringLiteral("text"));
  block.indent = indent;
  return block;
}

// A block without a mark text adds an empty string, which keeps each entry at the index of its
// block.
QStringList texts(const std::vector<Block>& blocks) {
  QStringList found;
  for (const Marker& marker : markers(blocks)) found << marker.text;
  return found;
}

TEST(CanvasPreviewMarkers, NumbersCountPerLevelAndRestartAfterAnyOtherBlock) {
  using K = BlockKind;
  // The outer level counts 1 and 2, the indented item starts its own count at 1, and the outer
  // level then goes on to 3. A deeper item does not interrupt the count around it.
  EXPECT_EQ(
      texts({shownBlock(K::numbered), shownBlock(K::numbered), shownBlock(K::numbered, 1), shownBlock(K::numbered)}),
      (QStringList{"1.", "2.", "1.", "3."}));
  // Coming back out drops the deeper count.
  EXPECT_EQ(texts({shownBlock(K::numbered, 1), shownBlock(K::numbered), shownBlock(K::numbered, 1)}),
            (QStringList{"1.", "1.", "1."}));
  EXPECT_EQ(texts({shownBlock(K::numbered), shownBlock(K::paragraph), shownBlock(K::numbered)}),
            (QStringList{"1.", "", "1."}));
  // A bullet ends the numbering just as a paragraph does, even though it is a list item too.
  EXPECT_EQ(texts({shownBlock(K::numbered), shownBlock(K::bullet), shownBlock(K::numbered)}),
            (QStringList{"1.", "•", "1."}));
}

TEST(CanvasPreviewMarkers, EachKindHasItsMarkAndPlace) {
  struct Case {
    BlockKind block;
    Kind kind;
    QRectF at; // indent 1, first line (10, 40, 200, 20), preview 252 wide, ending at 100
  };
  // Numbers and bullets have only a position, so their size is zero. The checkbox is centred on
  // the line: 42.5 plus half of 15 is 50, the middle of 40 to 60. The quote rule runs from the
  // line's top at 40 to the preview's end at 100, hence 60 high. The divider ignores the indent
  // and spans the full 252.
  const std::vector<Case> cases{
      {BlockKind::numbered, Kind::number, QRectF(19.5, 40, 0, 0)},
      {BlockKind::bullet, Kind::bullet, QRectF(22.5, 40, 0, 0)},
      {BlockKind::todo, Kind::checkbox, QRectF(21, 42.5, 15, 15)},
      {BlockKind::quote, Kind::quoteRule, QRectF(21.5, 40, 2, 60)},
      {BlockKind::callout, Kind::calloutBulb, QRectF(21.5, 43, 13, 14)},
      {BlockKind::toggle, Kind::toggleChevron, QRectF(22.5, 44, 11, 11)},
      {BlockKind::divider, Kind::divider, QRectF(0, 50, 252, 1)},
      {BlockKind::heading1, Kind::none, QRectF()},
      {BlockKind::code, Kind::none, QRectF()},
  };
  for (const Case& c : cases) {
    const std::vector<Marker> found = markers({shownBlock(c.block, 1)});
    // A kind without a mark still yields one marker, of kind none.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, c.kind) << static_cast<int>(c.block);
    EXPECT_EQ(placement(c.kind, 1, QRectF(10, 40, 200, 20), 252, 100), c.at) << static_cast<int>(c.block);
  }
}

TEST(CanvasPreviewMarkers, EmptyBlocksHintWhatTheyHold) {
  struct Case {
    BlockKind kind;
    bool empty, alone;
    QString hint;
    double offset;
  };
  // The hint offset is 22.75 for the kinds here that show both a hint and a mark beside the text,
  // and 0 for the rest. Quote and heading take their expected hint from label(), so rewording
  // those labels does not break this table.
  const std::vector<Case> cases{
      {BlockKind::todo, true, false, "To-do", 22.75},
      {BlockKind::todo, false, false, "", 0},
      {BlockKind::paragraph, true, true, "Write a thought…", 0},
      {BlockKind::paragraph, true, false, "", 0}, // among others an empty line says nothing
      {BlockKind::bullet, true, false, "List item", 22.75},
      {BlockKind::numbered, true, false, "List item", 22.75},
      {BlockKind::quote, true, false, label(BlockKind::quote), 22.75},
      {BlockKind::heading1, true, false, label(BlockKind::heading1), 0},
      {BlockKind::divider, true, false, "", 0},
      {BlockKind::image, true, false, "", 0},
  };
  for (const Case& c : cases) {
    Block block = shownBlock(c.kind);
    if (c.empty) block.text.clear();
    // The list holds one block in every case, so whether it counts as alone is decided by the
    // argument and not by the list's size.
    const Marker marker = markers({block}, c.alone).front();
    EXPECT_EQ(marker.hint, c.hint) << static_cast<int>(c.kind);
    EXPECT_EQ(marker.hintOffset, c.offset) << static_cast<int>(c.kind);
  }
}

} // namespace
} // namespace velmora

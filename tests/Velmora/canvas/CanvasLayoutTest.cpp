// Card layout rules: default and measured sizes, cards shown apart, where a
// new thought's card goes, and the free grid spot near a point.
#include "Velmora/canvas/CanvasLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

Card layoutCard(const QString& id, double x, double y, bool kept = true, std::optional<bool> byHand = std::nullopt) {
  Card card;
  card.ref = ContentRef::thought(id);
  card.x = x;
  card.y = y;
  card.kept = kept;
  card.manuallyPlaced = byHand;
  return card;
}

TEST(CanvasLayout, SizesAreMeasuredOrByKind) {
  EXPECT_EQ(CanvasLayout::size(layoutCard("A", 0, 0, true), {}), QSizeF(300, 210));
  EXPECT_EQ(CanvasLayout::size(layoutCard("A", 0, 0, false), {}), QSizeF(300, 300));
  const MeasuredCards measured{{QStringLiteral("t:A"), QSizeF(120, 80)}};
  EXPECT_EQ(CanvasLayout::size(layoutCard("A", 0, 0, false), measured), QSizeF(120, 80));
  EXPECT_TRUE(CanvasLayout::bounds({}, {}).isNull());
  EXPECT_EQ(CanvasLayout::bounds({layoutCard("A", 0, 0), layoutCard("B", 1000, 0)}, {}), QRectF(-150, -105, 1300, 210));

  MeasuredCards merged{{QStringLiteral("t:A"), QSizeF(1, 1)}};
  mergeMeasuredCards(merged, {{QStringLiteral("t:A"), QSizeF(2, 2)}});
  EXPECT_EQ(merged.value(QStringLiteral("t:A")), QSizeF(2, 2));
}

TEST(CanvasLayout, DisplayedMovesOverlappingCardsToTheNearestFreeSpot) {
  // Two unmeasured kept cards at one point: the second moves 241 up.
  std::vector<Card> shown = CanvasLayout::displayed({layoutCard("A", 10, 20), layoutCard("B", 10, 20)}, {});
  EXPECT_EQ(QPointF(shown[0].x, shown[0].y), QPointF(10, 20));
  EXPECT_EQ(QPointF(shown[1].x, shown[1].y), QPointF(10, 20 - 241));

  // Hand-placed cards never move, even onto each other; kept cards settle
  // before unkept ones whatever their order.
  shown = CanvasLayout::displayed({layoutCard("U", 0, 0, false), layoutCard("K", 0, 0, true),
                                   layoutCard("H1", 500, 0, true, true), layoutCard("H2", 500, 0, true, true)},
                                  {});
  EXPECT_EQ(QPointF(shown[1].x, shown[1].y), QPointF(0, 0));
  EXPECT_NE(QPointF(shown[0].x, shown[0].y), QPointF(0, 0));
  EXPECT_EQ(QPointF(shown[2].x, shown[2].y), QPointF(500, 0));
  EXPECT_EQ(QPointF(shown[3].x, shown[3].y), QPointF(500, 0));

  // Exactly 30 points apart, edge to edge, is no overlap.
  shown = CanvasLayout::displayed({layoutCard("A", 0, 0), layoutCard("B", 330, 0)}, {});
  EXPECT_EQ(shown[1].x, 330);
}

TEST(CanvasLayout, CreationPositionKeepsAFreePointAndLeavesClearances) {
  const std::vector<Card> one{layoutCard("A", 0, 0)};
  // 332 or more to the side of an unmeasured card is free; on the edge too.
  EXPECT_EQ(CanvasLayout::creationPosition(QPointF(332, 0), one, {}), QPointF(332, 0));
  EXPECT_EQ(CanvasLayout::creationPosition(QPointF(0, 266), one, {}), QPointF(0, 266));
  // Inside: the nearest free candidate on the clearance's edges.
  EXPECT_EQ(CanvasLayout::creationPosition(QPointF(10, 0), one, {}), QPointF(10, 266));
  EXPECT_EQ(CanvasLayout::creationPosition(QPointF(300, 0), one, {}), QPointF(332, 0));
  EXPECT_EQ(CanvasLayout::creationPosition(QPointF(0, 200), one, {}), QPointF(0, 266));
  // An unkept card's clearance is taller.
  EXPECT_EQ(CanvasLayout::creationPosition(QPointF(0, 300), {layoutCard("A", 0, 0, false)}, {}), QPointF(0, 311));
}

TEST(CanvasLayout, AvailablePositionWalksTheRings) {
  EXPECT_EQ(CanvasLayout::availablePosition(QPointF(5, 7), {}), QPointF(5, 7));
  EXPECT_EQ(CanvasLayout::availablePosition(QPointF(0, 0), {layoutCard("A", 0, 0)}), QPointF(-360, -300));
  // Ring 1 in order: the row above, then the sides.
  std::vector<Card> blocked{layoutCard("A", 0, 0), layoutCard("B", -360, -300), layoutCard("C", 0, -300),
                            layoutCard("D", 360, -300)};
  EXPECT_EQ(CanvasLayout::availablePosition(QPointF(0, 0), blocked), QPointF(-360, 0));
  // Nearly there is not free: 319 across and 249 down.
  EXPECT_EQ(CanvasLayout::availablePosition(QPointF(0, 0), {layoutCard("A", 319, 0)}), QPointF(-360, -300));
}

} // namespace
} // namespace velmora

// Connection lines: their curve, the hit tolerance at several zooms, and the
// placement of a selected line's button and a card's toolbar.
#include "Velmora/canvas/CanvasConnectionEdge.h"
#include "Velmora/canvas/CanvasControlPlacement.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

CanvasConnectionEdge edgeBetween(QPointF start, QPointF end) {
  return {Connection{ContentRef::thought(QStringLiteral("A")), ContentRef::thought(QStringLiteral("B"))}, start, end};
}

TEST(CanvasConnectionEdge, CurvesHorizontallyOutOfBothCards) {
  const auto curve = edgeBetween(QPointF(0, 0), QPointF(200, 100)).curve();
  EXPECT_EQ(curve[1], QPointF(100, 0));
  EXPECT_EQ(curve[2], QPointF(100, 100));
}

TEST(CanvasConnectionEdge, HitToleranceIsFourteenScreenPointsDownToTheSmallestZoom) {
  const CanvasConnectionEdge line = edgeBetween(QPointF(0, 0), QPointF(1000, 0));
  struct Case {
    double zoom;
    double halfWidth; // canvas points either side of the line
  };
  const Case cases[] = {{0.5, 14}, {1, 7}, {2, 3.5}, {0.1, 7 / 0.15}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(connectionHitWidth(c.zoom) / 2, c.halfWidth) << c.zoom;
    EXPECT_TRUE(line.contains(QPointF(500, c.halfWidth - 0.01), c.zoom)) << c.zoom;
    EXPECT_FALSE(line.contains(QPointF(500, c.halfWidth + 0.01), c.zoom)) << c.zoom;
  }
  // Round ends: just beyond the end point, within the tolerance, hits.
  EXPECT_TRUE(line.contains(QPointF(1005, 0), 1));
  EXPECT_FALSE(line.contains(QPointF(1005, 5), 1));
  // Along a bend, measured from the curve, not its chord.
  const CanvasConnectionEdge bent = edgeBetween(QPointF(0, 0), QPointF(400, 300));
  EXPECT_TRUE(bent.contains(QPointF(200, 150), 1));
  EXPECT_TRUE(bent.contains(QPointF(20, 1), 1));
  EXPECT_FALSE(bent.contains(QPointF(100, 150), 1));
}

TEST(CanvasConnectionEdge, DraggedEndsMove) {
  const CanvasConnectionEdge edge = edgeBetween(QPointF(0, 0), QPointF(100, 0));
  EXPECT_EQ(edge.shifted(ContentRef::thought(QStringLiteral("B")), QPointF(5, 5)).end, QPointF(105, 5));
  EXPECT_EQ(edge.shifted(ContentRef::thought(QStringLiteral("B")), QPointF(5, 5)).start, QPointF(0, 0));
  EXPECT_EQ(edge.shifted(ContentRef::thought(QStringLiteral("C")), QPointF(5, 5)), edge);
}

TEST(CanvasControlPlacement, KeepsControlsInsideTheCanvas) {
  const QSizeF canvas(800, 600);
  struct Case {
    QRectF card;
    QRectF expected;
  };
  const Case cases[] = {
      {QRectF(100, 200, 300, 200), QRectF(240, 154, 160, 40)}, // right-aligned, 6 above
      {QRectF(100, 10, 300, 200), QRectF(240, 8, 160, 40)},    // near the top: overlaps the card
      {QRectF(700, 200, 300, 200), QRectF(632, 154, 160, 40)}, // past the right edge
      {QRectF(-400, 200, 300, 200), QRectF(8, 154, 160, 40)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanvasControlPlacement::toolbarFrame(c.card, QSizeF(160, 40), canvas), c.expected);

  EXPECT_EQ(CanvasControlPlacement::connectionButtonCentre(QPointF(400, 300), canvas), QPointF(400, 268));
  EXPECT_EQ(CanvasControlPlacement::connectionButtonCentre(QPointF(10, 590), canvas), QPointF(26, 530));
  EXPECT_EQ(CanvasControlPlacement::connectionButtonCentre(QPointF(-1, 300), canvas), std::nullopt);
}

} // namespace
} // namespace velmora

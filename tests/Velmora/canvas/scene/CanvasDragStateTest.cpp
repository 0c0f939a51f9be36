// A card's live drag: the grab point stays under the pointer through camera
// moves, one card at a time, cancel, and bad input.
#include "Velmora/canvas/scene/CanvasDragState.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

Card dragCard(const QString& id, double x, double y) {
  Card card;
  card.ref = ContentRef::thought(id);
  card.x = x;
  card.y = y;
  card.kept = true;
  return card;
}

const QSizeF kDragView(800, 600);

TEST(CanvasDragState, KeepsTheGrabPointUnderThePointerWhileTheCameraMoves) {
  CanvasDragState drag;
  const Card card = dragCard("A", 50, 20);
  ASSERT_TRUE(drag.update(card, QPointF(400, 300), QPointF(410, 300), CanvasViewport{}, kDragView));
  EXPECT_EQ(drag.movement()->origin, QPointF(50, 20));
  EXPECT_EQ(drag.movement()->pointerOrigin, QPointF(0, 0));
  EXPECT_EQ(drag.translation(card.ref), QPointF(10, 0));
  // The camera zoomed to 2 and panned 100 right: the same view point now
  // lies at canvas (−45, 0), so the card follows it there.
  EXPECT_TRUE(drag.update(card, QPointF(400, 300), QPointF(410, 300), CanvasViewport{2, 100, 0}, kDragView));
  EXPECT_EQ(drag.translation(card.ref), QPointF(-45, 0));
  // An unchanged update publishes nothing.
  EXPECT_FALSE(drag.update(card, QPointF(400, 300), QPointF(410, 300), CanvasViewport{2, 100, 0}, kDragView));
}

TEST(CanvasDragState, MovesOneCardAtATimeAndIgnoresBadInput) {
  CanvasDragState drag;
  const Card a = dragCard("A", 0, 0);
  const Card b = dragCard("B", 0, 0);
  drag.update(a, QPointF(0, 0), QPointF(5, 5), CanvasViewport{}, kDragView);
  const CanvasDragState::Movement before = *drag.movement();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(drag.update(b, QPointF(0, 0), QPointF(50, 50), CanvasViewport{}, kDragView));
  EXPECT_FALSE(drag.update(a, QPointF(0, 0), QPointF(nan, 5), CanvasViewport{}, kDragView));
  EXPECT_FALSE(drag.update(a, QPointF(0, 0), QPointF(9, 9), CanvasViewport{0, 0, 0}, kDragView));
  EXPECT_EQ(*drag.movement(), before);
  EXPECT_EQ(drag.translation(b.ref), QPointF());
}

TEST(CanvasDragState, CancelPutsTheCardBackAndIgnoresTheRestOfTheGesture) {
  CanvasDragState drag;
  const Card a = dragCard("A", 0, 0);
  drag.update(a, QPointF(0, 0), QPointF(30, 0), CanvasViewport{}, kDragView);
  drag.cancel();
  EXPECT_FALSE(drag.movement());
  EXPECT_EQ(drag.translation(a.ref), QPointF());
  EXPECT_FALSE(drag.update(a, QPointF(0, 0), QPointF(60, 0), CanvasViewport{}, kDragView));
  // The next gesture works normally.
  drag.clearCancelled();
  EXPECT_TRUE(drag.update(a, QPointF(0, 0), QPointF(7, 0), CanvasViewport{}, kDragView));
  drag.reset();
  EXPECT_FALSE(drag.movement());
  EXPECT_FALSE(drag.cancelled());
}

} // namespace
} // namespace velmora

// The workspace canvas in the real program on its own X display: a library
// left on a workspace's canvas opens there; the wheel pans, Ctrl and the
// wheel zoom, a card dragged with the mouse is saved where it was dropped,
// and Undo puts it back.
#include "EndToEndFixture.h"

namespace velmora::testing {
namespace {

class CanvasEndToEnd : public EndToEnd {
protected:
  bool pointer(const QStringList& arguments) { return xdotool(arguments); }
};

TEST_F(CanvasEndToEnd, PanZoomDragAndUndoInTheRealProgram) {
  writeCanvasLibrary();
  launch();
  const std::optional<QPoint> card = waitForSight(widestCard);
  ASSERT_TRUE(card) << "no card on the canvas; " << describe();
  keepScreenshot("VELMORA_CANVAS_SCREENSHOT");

  // The wheel pans, Ctrl and the wheel zoom (buttons 4 and 5 are the wheel).
  const QString x = QString::number(card->x());
  const QString y = QString::number(card->y());
  ASSERT_TRUE(pointer({QStringLiteral("mousemove"), QStringLiteral("--sync"), x, y}));
  ASSERT_TRUE(pointer({QStringLiteral("click"), QStringLiteral("5")}));
  ASSERT_TRUE(pointer({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("4"),
                       QStringLiteral("keyup"), QStringLiteral("ctrl")}));

  // Drag the card under the pointer 120 points to the right, in steps.
  const std::optional<QPoint> moved = waitForSight(widestCard);
  ASSERT_TRUE(moved);
  QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--sync"),    QString::number(moved->x()),
                   QString::number(moved->y()), QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int step = 1; step <= 6; ++step)
    drag << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(moved->x() + 20 * step)
         << QString::number(moved->y());
  drag << QStringLiteral("mouseup") << QStringLiteral("1");
  ASSERT_TRUE(pointer(drag));
  quit();

  std::optional<Workspace> after = storedWorkspace(QStringLiteral("W"));
  ASSERT_TRUE(after);
  EXPECT_NE(after->zoom, 1.0);
  const double placed[] = {-400, 0, 400};
  bool movedRight = false;
  for (std::size_t i = 0; i < after->cards.size(); ++i) movedRight = movedRight || after->cards[i].x - placed[i] > 50;
  EXPECT_TRUE(movedRight) << "no card moved right";

  // Started again on the canvas, Undo puts the card back.
  launch();
  ASSERT_TRUE(waitForSight(widestCard)) << describe();
  ASSERT_TRUE(key(QStringLiteral("ctrl+z")));
  quit();
  after = storedWorkspace(QStringLiteral("W"));
  ASSERT_TRUE(after);
  for (std::size_t i = 0; i < after->cards.size(); ++i) EXPECT_EQ(after->cards[i].x, placed[i]);
}

} // namespace
} // namespace velmora::testing

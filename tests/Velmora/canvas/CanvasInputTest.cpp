// The empty canvas's press, drag and click threshold, the wheel's pans and
// zooms, and the keyboard mode.
#include "Velmora/canvas/CanvasPointerInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

TEST(CanvasPointerInput, ClicksBelowThreePointsAndPansFromThreeIncludingThem) {
  CanvasPointerInput input;
  input.press(QPointF(100, 100));
  EXPECT_EQ(input.move(QPointF(102.9, 100)), std::nullopt);
  EXPECT_EQ(input.move(QPointF(100, 102.9)), std::nullopt);
  EXPECT_TRUE(input.release());

  input.press(QPointF(100, 100));
  EXPECT_EQ(input.move(QPointF(101, 100)), std::nullopt);
  EXPECT_EQ(input.move(QPointF(103, 100)), QPointF(3, 0)); // the whole movement since the press
  EXPECT_EQ(input.move(QPointF(104, 101)), QPointF(1, 1)); // then since the last event
  EXPECT_FALSE(input.release());
  EXPECT_FALSE(input.pressed());
}

TEST(CanvasPointerInput, WheelPansByPointsOrEighteenPerNotchAndZoomsWithTheModifier) {
  using Pan = CanvasPointerInput::Pan;
  using Zoom = CanvasPointerInput::Zoom;
  auto pan = [](QPointF pixels, QPointF angle) {
    return std::get<Pan>(CanvasPointerInput::wheel(pixels, angle, false)).delta;
  };
  EXPECT_EQ(pan(QPointF(), QPointF(0, 120)), QPointF(0, 18));
  EXPECT_EQ(pan(QPointF(), QPointF(-240, 0)), QPointF(-36, 0));
  EXPECT_EQ(pan(QPointF(4, -7), QPointF(0, 120)), QPointF(4, -7)); // precise deltas win
  EXPECT_NEAR(std::get<Zoom>(CanvasPointerInput::wheel(QPointF(0, 10), QPointF(), true)).factor, std::exp(0.1), 1e-12);
  EXPECT_NEAR(std::get<Zoom>(CanvasPointerInput::wheel(QPointF(), QPointF(0, 120), true)).factor, std::exp(0.18),
              1e-12);
  EXPECT_LT(std::get<Zoom>(CanvasPointerInput::wheel(QPointF(), QPointF(0, -120), true)).factor, 1);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(CanvasPointerInput::wheel(QPointF(), QPointF(), false)));
}

TEST(CanvasKeyboardMode, FollowsTheLastKindOfInput) {
  CanvasKeyboardMode mode;
  EXPECT_FALSE(mode.pointerPressed());
  EXPECT_FALSE(mode.keyPressed(true)); // a shortcut is not keyboard navigation
  EXPECT_TRUE(mode.keyPressed(false));
  EXPECT_FALSE(mode.keyPressed(false));
  EXPECT_TRUE(mode.on());
  EXPECT_TRUE(mode.pointerPressed());
  EXPECT_FALSE(mode.on());
}

} // namespace
} // namespace velmora

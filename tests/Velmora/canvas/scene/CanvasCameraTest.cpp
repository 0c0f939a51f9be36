// The canvas camera's moves, its fit and label, and the view ↔ canvas mapping.
#include "Velmora/canvas/scene/CanvasCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

using namespace CanvasCamera;

// NaN compares false with every bound, so clamping to a range would not catch it and it needs a
// check of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(CanvasCamera, MovesClampTheZoomAndIgnoreNonFiniteTargets) {
  const CanvasViewport start;
  // Only the zoom is clamped, here from 5 to 2, while the offset is taken as given.
  EXPECT_EQ(moved(start, {5, 10, 10}), (CanvasViewport{2, 10, 10}));
  EXPECT_EQ(moved(start, {0.01, 0, 0}), (CanvasViewport{0.15, 0, 0}));
  EXPECT_EQ(moved(start, {1, kNaN, 0}), std::nullopt);
  // An infinite zoom is refused outright and not clamped to 2.
  EXPECT_EQ(moved(start, {kInfinity, 0, 0}), std::nullopt);
  // Moving to where the camera is changes nothing, so nothing is saved.
  EXPECT_EQ(moved(start, {1, 0, 0}), std::nullopt);
  // A pan moves by exactly the offset at any zoom.
  EXPECT_EQ(panned({0.5, 3, 4}, QPointF(10, -20)), (CanvasViewport{0.5, 13, -16}));
}

TEST(CanvasCamera, MagnifyKeepsTheAnchorStillAndStopsAtTheLimits) {
  // The new offset is the anchor less its scaled distance from the old offset: 100 − (100 − 0) × 2
  // = −100.
  const CanvasViewport once = magnified({}, 2, QPointF(100, 0));
  EXPECT_EQ(once, (CanvasViewport{2, -100, 0}));
  // At the largest zoom the offset must stay put too, or repeated zooming would make the canvas
  // drift.
  EXPECT_EQ(magnified(once, 2, QPointF(100, 0)), once);
  for (double factor : {0.0, -1.0, kInfinity, kNaN}) EXPECT_EQ(magnified(once, factor, QPointF(3, 3)), once) << factor;
}

TEST(CanvasCamera, ZoomBarStepsAboutTheCentreAndLabelsThePercentage) {
  const CanvasViewport out = zoomedAboutCentre({}, 1 / 1.2);
  EXPECT_NEAR(out.zoom, 0.8333, 1e-4);
  EXPECT_EQ(zoomLabel(out.zoom), QStringLiteral("83%"));
  EXPECT_EQ(zoomLabel(zoomedAboutCentre({}, 1.2).zoom), QStringLiteral("120%"));
  EXPECT_EQ(zoomLabel(0.125), QStringLiteral("13%"));
  // The second argument is the zoom to reach, not a factor: 1.95 × 1.2 = 2.34 stops at 2.
  EXPECT_EQ(zoomedAboutCentre({1.95, 0, 0}, 1.95 * 1.2).zoom, 2.0);
  // Halving the zoom halves the offset, which keeps the same canvas point at the view's centre.
  EXPECT_EQ(zoomedAboutCentre({2, 100, 40}, 1), (CanvasViewport{1, 50, 20}));
}

TEST(CanvasCamera, FittingShowsTheCardsAtMostAtActualSize) {
  EXPECT_EQ(fitting(QRectF(-150, -105, 300, 210), QSizeF(1120, 800)), (CanvasViewport{1.0, 0, -10}));
  // Empty bounds or a view without width leave nothing to fit, so the default camera comes back.
  EXPECT_EQ(fitting(QRectF(), QSizeF(1120, 800)), CanvasViewport{});
  EXPECT_EQ(fitting(QRectF(0, 0, 100, 100), QSizeF(0, 800)), CanvasViewport{});
  const CanvasViewport wide = fitting(QRectF(0, -100, 4000, 200), QSizeF(1080, 800));
  // At 0.25 the 4000 wide cards take 1000 of the view's 1080.
  EXPECT_DOUBLE_EQ(wide.zoom, 0.25);
  EXPECT_DOUBLE_EQ(wide.x, -2000 * 0.25);
  // Far more than fits still stops at the smallest zoom.
  EXPECT_EQ(fitting(QRectF(0, 0, 1e6, 10), QSizeF(800, 600)).zoom, 0.15);
}

TEST(CanvasCamera, ViewAndCanvasPointsMapBothWays) {
  const CanvasViewport viewport{2, 100, 0};
  const QSizeF view(800, 600);
  // The canvas origin lies at the view's centre plus the offset: (400, 300) + (100, 0).
  EXPECT_EQ(canvasPoint(viewport, view, QPointF(500, 300)), QPointF(0, 0));
  EXPECT_EQ(viewPoint(viewport, view, QPointF(0, 0)), QPointF(500, 300));
  EXPECT_EQ(viewPoint(viewport, view, canvasPoint(viewport, view, QPointF(13, 77))), QPointF(13, 77));
  // This only subtracts half the view's size and takes no account of the camera.
  EXPECT_EQ(centred(view, QPointF(500, 300)), QPointF(100, 0));
}

} // namespace
} // namespace velmora

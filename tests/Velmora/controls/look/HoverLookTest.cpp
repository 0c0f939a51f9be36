// A control's hover fades: the look part of the way between rest and hover,
// the ease-out curve, and the fade itself, which moves over time toward the
// hovered look (or away) and jumps when told to.
#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/HoverFade.h"

#include "LookTestApplication.h"
#include "tests/support/EventLoop.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(HoverLook, TheLookGoesPartOfTheWayFromRestToHover) {
  SurfaceInput quiet;
  const SurfaceLook rest = surfaceLook(quiet);
  quiet.hovered = true;
  const SurfaceLook hovered = surfaceLook(quiet);
  ASSERT_EQ(rest.fill.alphaF(), 0) << "a quiet button has no fill at rest";
  ASSERT_GT(hovered.fill.alphaF(), 0);
  struct Case {
    double progress;
    double fillShare; // of the hovered fill's strength
  };
  for (const Case& c : {Case{0, 0}, Case{0.25, 0.25}, Case{0.5, 0.5}, Case{1, 1}}) {
    const SurfaceLook look = blendedLook(rest, hovered, c.progress);
    EXPECT_NEAR(look.fill.alphaF(), hovered.fill.alphaF() * c.fillShare, 0.002) << c.progress;
    // A fill growing from nothing keeps the hovered fill's colour.
    if (c.progress > 0) {
      EXPECT_EQ(look.fill.rgb(), hovered.fill.rgb()) << c.progress;
    }
  }
  EXPECT_EQ(blendedLook(rest, hovered, 0), rest);
  EXPECT_EQ(blendedLook(rest, hovered, 1), hovered);

  // A destructive button turns red on hover: its label passes between.
  SurfaceInput destructive;
  destructive.destructive = true;
  const SurfaceLook calm = surfaceLook(destructive);
  destructive.hovered = true;
  const SurfaceLook alarmed = surfaceLook(destructive);
  const QColor half = blendedLook(calm, alarmed, 0.5).label;
  EXPECT_GT(half.redF(), calm.label.redF());
  EXPECT_LT(half.redF(), alarmed.label.redF());
}

TEST(HoverLook, TheCurveEasesOut) {
  const QEasingCurve curve = HoverFade::curve();
  EXPECT_DOUBLE_EQ(curve.valueForProgress(0), 0);
  EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-6);
  // Quick at first, settling at the end.
  EXPECT_GT(curve.valueForProgress(0.25), 0.25);
  EXPECT_GT(curve.valueForProgress(0.5), 0.5);
  double previous = 0;
  for (int step = 1; step <= 20; ++step) {
    const double value = curve.valueForProgress(step / 20.0);
    EXPECT_GE(value, previous);
    previous = value;
  }
  EXPECT_EQ(HoverFade::kMilliseconds, 120);
}

TEST(HoverLook, AFadeMovesOverTimeUnlessToldToJump) {
  lookApplication();
  QWidget control;
  control.resize(40, 40);
  control.show();
  HoverFade fade(control);
  fade.set(true, true);
  EXPECT_TRUE(fade.hovered());
  EXPECT_LT(fade.progress(), 1) << "the hovered look comes over time, not at once";
  ASSERT_TRUE(spinUntil([&] { return fade.progress() >= 1; })) << "the fade never reached the hovered look";
  fade.set(false, true);
  EXPECT_GT(fade.progress(), 0);
  ASSERT_TRUE(spinUntil([&] { return fade.progress() <= 0; })) << "the fade never returned to rest";

  // Reduced motion, or a control no longer live: at once.
  fade.set(true, false);
  EXPECT_EQ(fade.progress(), 1);
  fade.set(false, false);
  EXPECT_EQ(fade.progress(), 0);
}

// The settings come from the nearest holder up the widget tree, so a pop-up
// made as a child of a screen's widget follows the window it came from.
TEST(ControlAccessibilitySettings, AreReadFromTheNearestHolder) {
  lookApplication();
  QWidget window;
  auto* page = new QWidget(&window);
  auto* popup = new QWidget(page, Qt::Popup);
  auto* button = new QWidget(popup);
  EXPECT_EQ(controlAccessibility(*button), ControlAccessibility{}) << "no holder: both off";
  setControlAccessibility(window, {true, true});
  EXPECT_EQ(controlAccessibility(*button), (ControlAccessibility{true, true}));
  setControlAccessibility(*page, {true, false});
  EXPECT_EQ(controlAccessibility(*button), (ControlAccessibility{true, false})) << "the nearest holder";
  EXPECT_EQ(controlAccessibility(window), (ControlAccessibility{true, true}));
}

} // namespace
} // namespace velmora::testing

/*
 * Pins how a control's state becomes its look, and how real buttons size themselves and react to
 * presses. The surface tests are pure: they fill a SurfaceInput, pass it to surfaceLook and read
 * label, fill, outline and focus ring from the result, often changing one field at a time so that
 * each expectation builds on the state before it. The button tests need the widget application
 * first, since they measure fonts and create widgets.
 */
#include "ShellTestSupport.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/ControlSurface.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The expectations rest on the defaults: a quiet, enabled, unselected surface with the light
// appearance in an active window. Changing a default shifts what the tests below start from.
SurfaceInput quiet() {
  return SurfaceInput{};
}

TEST(ControlSurface, LabelOpacityFollowsEnabledAndWindow) {
  SurfaceInput disabled = quiet();
  disabled.enabled = false;
  EXPECT_NEAR(surfaceLook(disabled).label.alphaF(), 0.38, 0.01);
  EXPECT_EQ(surfaceLook(disabled).fill.alpha(), 0);

  SurfaceInput primaryInactive = quiet();
  primaryInactive.emphasis = ControlEmphasis::primary;
  primaryInactive.windowActive = false;
  const SurfaceLook look = surfaceLook(primaryInactive);
  // An inactive window weakens a primary surface through its fill, 0.5, while the label stays
  // opaque; the quiet one below has its label faded to 0.58 instead.
  EXPECT_NEAR(look.label.alphaF(), 1.0, 0.01);
  EXPECT_EQ(look.label.rgb(), textBackgroundColor(Appearance::light).rgb());
  EXPECT_NEAR(look.fill.alphaF(), 0.5, 0.01);

  SurfaceInput background = quiet();
  background.windowActive = false;
  EXPECT_NEAR(surfaceLook(background).label.alphaF(), 0.58, 0.01);
}

TEST(ControlSurface, DestructiveTurnsRedOnlyWhileHoveredOrPressedInALiveWindow) {
  SurfaceInput input = quiet();
  input.destructive = true;
  const QColor red(255, 59, 48);
  EXPECT_NE(surfaceLook(input).label.rgb(), red.rgb()) << "at rest";
  input.hovered = true;
  // Hovering alone is enough, and both label and fill turn red; rgb() leaves out alpha, so only
  // the hue is compared here.
  EXPECT_EQ(surfaceLook(input).label.rgb(), red.rgb());
  EXPECT_EQ(surfaceLook(input).fill.rgb(), red.rgb());
  input.windowActive = false;
  EXPECT_NE(surfaceLook(input).label.rgb(), red.rgb()) << "inactive window";
}

TEST(ControlSurface, RaisedSelectionUsesThePlateAndItsOwnFill) {
  SurfaceInput input = quiet();
  input.raisedSelection = true;
  input.selected = true;
  EXPECT_TRUE(surfaceLook(input).raisedPlate);
  EXPECT_EQ(surfaceLook(input).fill.alpha(), 0);
  input.hovered = true;
  // Half an 8-bit alpha step is about 0.00196, so 0.002 just admits rounding: 0.08 * 255 is 20.4,
  // stored as 20, which reads back as 0.0784.
  EXPECT_NEAR(surfaceLook(input).fill.alphaF(), 0.035, 0.002);
  input.pressed = true;
  EXPECT_NEAR(surfaceLook(input).fill.alphaF(), 0.08, 0.002);
  input.selected = false;
  // raisedSelection is still set here, so the plate needs both flags; without the selection the
  // fill goes from 0.08 to the usual 0.13.
  EXPECT_FALSE(surfaceLook(input).raisedPlate);
  EXPECT_NEAR(surfaceLook(input).fill.alphaF(), 0.13, 0.002) << "the ordinary pressed fill";
}

TEST(ControlSurface, ContrastOutlineAndFocusRing) {
  SurfaceInput input = quiet();
  input.increasedContrast = true;
  EXPECT_EQ(surfaceLook(input).outlineOpacity, 0) << "never on a quiet, unselected surface";
  input.emphasis = ControlEmphasis::secondary;
  EXPECT_EQ(surfaceLook(input).outlineOpacity, 0.38);
  input.increasedContrast = false;
  EXPECT_EQ(surfaceLook(input).outlineOpacity, 0);

  input.hasFocus = true;
  EXPECT_TRUE(surfaceLook(input).focusRing);
  input.windowActive = false;
  EXPECT_FALSE(surfaceLook(input).focusRing);
  input.windowActive = true;
  // Focus is still set and the window active again, so the ring would show if this field were left
  // unset.
  input.focusRing = false;
  EXPECT_FALSE(surfaceLook(input).focusRing) << "an explicit choice wins over focus";
}

TEST(ControlSurface, WorkingSurfaceMarginsFollowTheSidebar) {
  EXPECT_EQ(workingSurfaceMargins(true), (WorkingSurfaceMargins{0, 12, 12, 0}));
  EXPECT_EQ(workingSurfaceMargins(false), (WorkingSurfaceMargins{12, 12, 12, 0}));
}

// A label beside a symbol shows whole in the width the button's size hint
// gives it, and ends in "…" only when narrower.
TEST(ControlButton, ALabelGivenItsAdvanceShowsWhole) {
  testing::widgetApplication();
  QFont font;
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  const QFontMetrics metrics(font);
  for (const QString& text : {QStringLiteral("Plan task"), QStringLiteral("Due tomorrow"), QStringLiteral("Connect"),
                              QStringLiteral("Jump to date"), QStringLiteral("Copy link"), QStringLiteral("Sort"),
                              QStringLiteral("Everywhere"), QStringLiteral("Show all activity for this day")}) {
    SCOPED_TRACE(text.toStdString());
    const int advance = metrics.horizontalAdvance(text);
    // A width equal to the text's own advance must not shorten it, so the comparison has to
    // include equality.
    EXPECT_EQ(fittedLabel(metrics, text, advance), text);
    // Four pixels too few force a cut, and the shortened text must fit with its ellipsis counted
    // in.
    const QString narrower = fittedLabel(metrics, text, advance - 4);
    EXPECT_TRUE(narrower.endsWith(QStringLiteral("…")));
    EXPECT_LE(metrics.horizontalAdvance(narrower), advance - 4);
  }
}

TEST(ControlButton, ShapesAndBusyState) {
  testing::widgetApplication();
  std::unique_ptr<ControlButton> compact(
      ControlButton::toolbarAction(QStringLiteral("Undo"), ControlEmphasis::quiet, true));
  EXPECT_EQ(compact->height(), 28);
  // The width is the text's advance plus 22 pixels, taken from the button's own font so that it
  // holds for whatever font is installed.
  EXPECT_EQ(compact->width(), compact->fontMetrics().horizontalAdvance(QStringLiteral("Undo")) + 22);

  std::unique_ptr<ControlButton> icon(
      ControlButton::toolbarIcon(QIcon(), QStringLiteral("Back"), std::nullopt, ControlEmphasis::quiet));
  EXPECT_EQ(icon->size(), QSize(32, 32));
  EXPECT_EQ(icon->toolTip(), QStringLiteral("Back")) << "the title when there is no help";
  int presses = 0;
  QObject::connect(icon.get(), &ControlButton::clicked, icon.get(), [&] { ++presses; });
  icon->setBusy(true);
  icon->click();
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(icon->size(), QSize(32, 32));
  EXPECT_EQ(icon->accessibleName(), QStringLiteral("Back"));
  icon->setBusy(false);
  icon->click();
  // A total of 1 shows that the press made while busy was dropped, not kept and delivered once the
  // button was free.
  EXPECT_EQ(presses, 1);
}

} // namespace
} // namespace velmora

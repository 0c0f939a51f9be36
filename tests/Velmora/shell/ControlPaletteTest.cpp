/*
 * Pins the colours and opacities behind the controls, and the path by which desktop settings
 * become an appearance. Fill opacity is checked as a table over a control's visual state, and
 * palette colours are read for light and dark. Portal settings are gathered into a
 * PortalAppearance, then combined with a window colour into AppearanceSettings, where the portal's
 * word goes ahead of the colour's lightness. The watcher test follows the same rule live, so it
 * changes the application-wide palette and has to put it back.
 */
#include "ShellTestSupport.h"

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/shell/Appearance.h"
#include "Velmora/shell/AppearanceWatcher.h"

#include <QDBusVariant>
#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// The flags are all plain bools, so two swapped arguments still compile and quietly test another
// state.
ControlVisualState state(ControlEmphasis emphasis, bool selected, bool hovered, bool pressed, bool enabled,
                         bool windowActive, bool increasedContrast = false) {
  return {emphasis, selected, hovered, pressed, enabled, windowActive, increasedContrast};
}

TEST(ControlVisualState, FillOpacityTable) {
  using E = ControlEmphasis;
  struct Case {
    const char* name;
    ControlVisualState state;
    double expected;
  };
  // Several flags are set at once where precedence matters. The first row is selected, hovered and
  // pressed, yet being disabled gives 0.12; a live primary that is both pressed and hovered gives
  // the pressed 0.72, not 0.94; a selected, hovered control has 0.13 in a live window but 0.055 in
  // an inactive one.
  const Case cases[] = {
      // primary
      {"primary disabled whatever else", state(E::primary, true, true, true, false, true), 0.12},
      {"primary enabled, inactive window", state(E::primary, false, true, true, true, false), 0.5},
      {"primary live pressed and hovered", state(E::primary, false, true, true, true, true), 0.72},
      {"primary live hovered", state(E::primary, false, true, false, true, true), 0.94},
      {"primary live at rest", state(E::primary, false, false, false, true, true), 0.86},
      // quiet and secondary
      {"pressed", state(E::quiet, false, false, true, true, true), 0.13},
      {"pressed, increased contrast", state(E::secondary, true, true, true, true, true, true), 0.2},
      {"selected live hovered", state(E::quiet, true, true, false, true, true), 0.13},
      {"selected hovered, contrast does not strengthen", state(E::quiet, true, true, false, true, true, true), 0.13},
      {"selected disabled, active window", state(E::quiet, true, false, false, false, true), 0.09},
      {"selected disabled, inactive window", state(E::quiet, true, false, false, false, false), 0.055},
      {"selected hovered in inactive window", state(E::secondary, true, true, false, true, false), 0.055},
      {"quiet hovered", state(E::quiet, false, true, false, true, true), 0.065},
      {"quiet hovered, increased contrast", state(E::quiet, false, true, false, true, true, true), 0.13},
      {"quiet hovered, inactive window", state(E::quiet, false, true, false, true, false), 0},
      {"secondary hovered, inactive window", state(E::secondary, false, true, false, true, false), 0.045},
      {"secondary pressed but disabled", state(E::secondary, false, true, true, false, true), 0.025},
      {"quiet at rest", state(E::quiet, false, false, false, true, true), 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.state.fillOpacity(), c.expected) << c.name;
}

TEST(ControlPalette, ColoursPerAppearance) {
  EXPECT_EQ(paletteColor(PaletteColor::shell, Appearance::light), QColor(240, 240, 240));
  EXPECT_EQ(paletteColor(PaletteColor::shell, Appearance::dark), QColor(29, 29, 29));
  EXPECT_EQ(paletteColor(PaletteColor::sidebar, Appearance::dark), paletteColor(PaletteColor::shell, Appearance::dark));
  EXPECT_EQ(paletteColor(PaletteColor::floating, Appearance::light), QColor(255, 255, 255));
  EXPECT_EQ(paletteColor(PaletteColor::writing, Appearance::dark), QColor(27, 27, 27));
  const QColor gold = paletteColor(PaletteColor::gold, Appearance::dark);
  // The tolerance is tight enough to catch rounding to 8 bits: 0.90 * 255 is 229.5, and the
  // nearest levels, 229 and 230, give about 0.898 and 0.902, both further off than 0.0001.
  EXPECT_NEAR(gold.redF(), 0.90, 1e-4);   // 16-bit channels, not 8-bit levels
  EXPECT_NEAR(gold.greenF(), 0.76, 1e-4); // 16-bit channels, not 8-bit levels
  EXPECT_NEAR(gold.blueF(), 0.49, 1e-4);  // 16-bit channels, not 8-bit levels
  EXPECT_EQ(gold.alphaF(), 1.0);
}

TEST(Appearance, PortalAnswerDecidesThenPaletteLightness) {
  const QColor light(239, 239, 239), dark(30, 30, 30);
  // The first two calls pass a colour that contradicts the portal, so they hold only if the answer
  // wins: 1 is dark, 2 is light. With 0 or no answer the lightness of the colour decides.
  EXPECT_EQ(appearanceFor(1, light), Appearance::dark);
  EXPECT_EQ(appearanceFor(2, dark), Appearance::light);
  EXPECT_EQ(appearanceFor(0, dark), Appearance::dark);
  EXPECT_EQ(appearanceFor(std::nullopt, light), Appearance::light);
}

TEST(AppearanceWatcher, ReportsOnlyRealChangesAndFollowsThePalette) {
  testing::widgetApplication();
  AppearanceWatcher watcher(false);
  std::vector<AppearanceSettings> seen;
  QObject::connect(&watcher, &AppearanceWatcher::changed, &watcher,
                   [&](AppearanceSettings now) { seen.push_back(now); });
  const Appearance start = watcher.current().appearance;
  watcher.setPortal({});
  EXPECT_TRUE(seen.empty()) << "nothing changed";
  // Picks the answer opposite to the starting appearance, so the next call is a real change
  // whatever theme the test machine runs.
  const int darkOrLight = start == Appearance::dark ? 2 : 1;
  watcher.setPortal({darkOrLight, std::nullopt, false});
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_NE(seen.back().appearance, start);
  // The third portal field says whether animations are enabled, so its false comes out inverted as
  // reduced motion.
  EXPECT_TRUE(seen.back().reduceMotion);

  // Without the portal's word, a theme change reaches the program as a new
  // application palette.
  watcher.setPortal({});
  // Withdrawing the portal's answer is itself a change back, so earlier reports are dropped before
  // the palette's single one is counted.
  seen.clear();
  const QPalette before = QApplication::palette();
  QPalette flipped = before;
  flipped.setColor(QPalette::Window, start == Appearance::dark ? QColor(240, 240, 240) : QColor(30, 30, 30));
  QApplication::setPalette(flipped);
  // No event loop is spun in between, so the watcher has to report while setPalette is still
  // running.
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_NE(seen.back().appearance, start);
  // The palette belongs to the whole application: restoring it keeps later tests in this process
  // unaffected, and also shows the watcher following the way back.
  QApplication::setPalette(before);
  EXPECT_EQ(watcher.current().appearance, start);
}

TEST(Appearance, PortalAnswersAndAnnouncementsFillOnlyOurSettings) {
  PortalAppearance portal;
  // The value arrives wrapped in a QDBusVariant here and as a plain QVariant in the next call;
  // both forms must be unpacked.
  EXPECT_TRUE(applyPortalSetting(portal, QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                 QVariant::fromValue(QDBusVariant(QVariant(1U)))));
  EXPECT_TRUE(applyPortalSetting(portal, QStringLiteral("org.gnome.desktop.interface"),
                                 QStringLiteral("enable-animations"), QVariant(false)));
  EXPECT_FALSE(applyPortalSetting(portal, QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name"),
                                  QVariant(QStringLiteral("Cantarell 11"))));
  // The refused font name left no trace, and contrast, which was not announced, stays without a
  // value rather than becoming 0.
  EXPECT_EQ(portal, (PortalAppearance{1, std::nullopt, false}));
  EXPECT_EQ(portalAppearanceFrom(QVariant(42)), PortalAppearance{}) << "not a ReadAll answer";
}

TEST(Appearance, ContrastAndMotionOnlyWhenThePortalAsks) {
  const QColor light(239, 239, 239);
  EXPECT_EQ(appearanceSettingsFor({}, light), AppearanceSettings{});
  const AppearanceSettings asked = appearanceSettingsFor({1, 1, false}, light);
  EXPECT_EQ(asked, (AppearanceSettings{Appearance::dark, true, true}));
  const AppearanceSettings plain = appearanceSettingsFor({0, 0, true}, light);
  EXPECT_EQ(plain, (AppearanceSettings{Appearance::light, false, false}));
}

} // namespace
} // namespace velmora

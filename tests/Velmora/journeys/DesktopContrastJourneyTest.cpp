// The desktop's contrast turned up (and its animations off) in the desktop's
// settings, a window in front of the program, right after a person moved
// the caret: the window is drawn again in the new look, and back in it the
// keyboard is in the writing at that caret, so the next keys land where the
// person left off. The desktop is a settings portal on a session bus of the
// test's own, and openbox.
#include "JourneyFixture.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/SettingsPortal.h"

#include <algorithm>

namespace velmora::testing {
namespace {

// With a window manager, as a person's desktop has one.
using DesktopContrast = WindowManagerJourney;

TEST_F(DesktopContrast, TheKeyboardStaysAtTheCaretWhenTheContrastChanges) {
  PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
  QDBusConnection portalBus = bus.connect(QStringLiteral("settings-portal"));
  SettingsPortal portal(portalBus);
  ASSERT_TRUE(portal.publish());
  programVariables[QStringLiteral("DBUS_SESSION_BUS_ADDRESS")] = bus.address();

  useGeneratedLibrary(2000);
  ASSERT_TRUE(step(QStringLiteral("the program opens a generated library; Ctrl+N")));
  launchProgram();
  ASSERT_TRUE(waitForEditorKeyboard()) << where() << describe();
  listenFromNow();
  ASSERT_TRUE(key(QStringLiteral("ctrl+n")));
  ASSERT_TRUE(waitForLog(QStringLiteral("editor took the keyboard for editing"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("two lines typed")));
  ASSERT_TRUE(type(QStringLiteral("first line")));
  ASSERT_TRUE(key(QStringLiteral("Return")));
  ASSERT_TRUE(type(QStringLiteral("second")));
  const auto holds = [&](const QString& text) {
    return [&, text](const Archive& saved) {
      return std::ranges::any_of(focusedBlocks(saved), [&](const Block& block) { return block.text == text; });
    };
  };
  ASSERT_TRUE(waitForSaved(holds(QStringLiteral("second")))) << where() << describe();

  // Home, and the contrast changes at once: sooner than the editor notes a
  // caret that has come to rest.
  ASSERT_TRUE(step(QStringLiteral("the caret back at the second line's start; the desktop's contrast goes up")));
  ASSERT_TRUE(key(QStringLiteral("Home")));
  // The desktop's settings are a window of their own, in front meanwhile.
  QProcess settings;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DISPLAY"), display.name());
  settings.setProcessEnvironment(environment);
  listenFromNow();
  settings.start(QStringLiteral("xlogo"), {});
  ASSERT_TRUE(settings.waitForStarted(5000));
  ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at outside the program"))) << where() << describe();
  ASSERT_TRUE(portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("contrast"), 1u));
  ASSERT_TRUE(
      portal.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false));
  ASSERT_TRUE(waitForLog(QStringLiteral("window follows the desktop: light, increased contrast, reduced motion")))
      << where() << describe();
  settings.kill();
  settings.waitForFinished(5000);
  ASSERT_TRUE(waitForLog(QStringLiteral("keyboard at \\S*BlockTextView.*"))) << where() << describe();

  ASSERT_TRUE(step(QStringLiteral("the next keys land at the caret")));
  ASSERT_TRUE(type(QStringLiteral("X")));
  ASSERT_TRUE(waitForSaved(holds(QStringLiteral("Xsecond")))) << where() << describe();
  ASSERT_TRUE(waitForSaved(holds(QStringLiteral("first line")))) << where() << describe();

  quitWithKeys();
}

} // namespace
} // namespace velmora::testing

// The update controls' texts: the toolbar button by phase, and the status,
// title and switch of the settings' Updates section.
#include "Velmora/shell/updates/AppUpdateControls.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Kind = AppUpdatePhase::Kind;

// Nine kinds are covered: four give no button at all, and the other five give one with its own
// title or help.
TEST(UpdateButtonLook, ByPhase) {
  for (Kind hidden : {Kind::idle, Kind::checking, Kind::current, Kind::failed})
    EXPECT_EQ(updateButtonLook(AppUpdatePhase::of(hidden)), std::nullopt);
  const auto available = updateButtonLook(AppUpdatePhase::available(QStringLiteral("2.1")));
  // Stops the test here, since the lines below read through the optional.
  ASSERT_TRUE(available);
  EXPECT_EQ(available->title, QStringLiteral("Update available"));
  EXPECT_EQ(available->symbol, QStringLiteral("arrow.down.circle"));
  // The version appears in the help only; the title stays the same for every offer.
  EXPECT_EQ(available->help, QStringLiteral("Velmora 2.1 is available. View the update and what’s new."));
  EXPECT_EQ(updateButtonLook(AppUpdatePhase::of(Kind::downloading))->title, QStringLiteral("Downloading update…"));
  EXPECT_EQ(updateButtonLook(AppUpdatePhase::of(Kind::preparing))->title, QStringLiteral("Preparing update…"));
  EXPECT_EQ(updateButtonLook(AppUpdatePhase::of(Kind::installing))->help, QStringLiteral("Show update progress"));
  const auto ready = updateButtonLook(AppUpdatePhase::of(Kind::ready));
  EXPECT_EQ(ready->title, QStringLiteral("Restart to update"));
  EXPECT_EQ(ready->symbol, QStringLiteral("arrow.clockwise"));
  EXPECT_EQ(ready->help, QStringLiteral("Restart Velmora to install the downloaded update"));
}

// The status is chosen in order: an issue comes first, then a phase with a text of its own, then
// the time of the last check, and last the general sentence.
TEST(UpdateSettingsTexts, StatusAndButtonByPhase) {
  const std::optional<QString> none;
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::idle), none, std::nullopt),
            QStringLiteral("Updates appear here when they’re available."));
  // Without an issue to show, a failed phase reads just like idle.
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::failed), none, std::nullopt),
            QStringLiteral("Updates appear here when they’re available."));
  // A QDateTime built from a date and a time alone is in local time. The expected text is made
  // from the value converted back and from the default QLocale, so the test passes in any time
  // zone and language.
  const Timestamp when = Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
  const QDateTime local = when.toDateTime().toLocalTime();
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::idle), none, when),
            QStringLiteral("Last checked ") + QLocale().toString(local.date(), QLocale::ShortFormat) +
                QStringLiteral(", ") + QLocale().toString(local.time(), QLocale::ShortFormat) + QLatin1Char('.'));
  // The time is passed here and in the cases below although the text leaves it out, which shows
  // that these phases win over the last check.
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::current), none, when), QStringLiteral("You’re up to date."));
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::checking), none, when),
            QStringLiteral("Checking for updates…"));
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::available(QStringLiteral("2")), none, when),
            QStringLiteral("Update available"));
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::ready), none, when), QStringLiteral("Restart to update"));
  // An issue, whatever the phase.
  EXPECT_EQ(updateSettingsStatus(AppUpdatePhase::of(Kind::current), QStringLiteral("Couldn’t."), when),
            QStringLiteral("Couldn’t."));

  // These are the five phases in which there is an update to bring forward; the other four offer a
  // new check.
  for (Kind underWay : {Kind::available, Kind::downloading, Kind::preparing, Kind::ready, Kind::installing})
    EXPECT_EQ(updateSettingsButtonTitle(AppUpdatePhase::of(underWay)), QStringLiteral("View update…"));
  for (Kind other : {Kind::idle, Kind::checking, Kind::current, Kind::failed})
    EXPECT_EQ(updateSettingsButtonTitle(AppUpdatePhase::of(other)), QStringLiteral("Check for updates…"));
}

} // namespace
} // namespace velmora

// The reminder section of the General settings page, over a scheduler whose
// notification service the test answers: the status and button texts as the
// permission state goes, the issue line with and without its retry, and the
// scheduler's own notice taken away when the section shows.
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/dates/ReminderScheduler.h"
#include "Velmora/dates/ReminderSettingsSection.h"
#include "tests/Velmora/dates/FakeReminderClient.h"
#include "tests/core/model/ContentLibraryFixture.h"
#include "tests/support/EventLoop.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

namespace settingsTexts = ReminderSettingsTexts;

// Checks the texts, buttons and issue line of the reminder section against a real scheduler with a
// fake host and client. A test changes the client or host, has the scheduler act, and then reads
// the section's widgets. The scheduler works through the event loop, so this helper first spins
// until no pass is running and then delivers queued events, and the widgets are read only after
// the section could hear of the change.
void settleReminders(const ReminderScheduler& scheduler) {
  spinUntil([&] { return !scheduler.running(); });
  deliverQueued();
}

class ReminderSettingsTest : public ::testing::Test {
protected:
  FakeReminderHost host;
  FakeReminderClient client;
  ReminderScheduler scheduler{host, client, [] { return Timestamp{1000}; }};
};

TEST_F(ReminderSettingsTest, StatusAndButtonFollowThePermission) {
  ReminderSettingsSection section(scheduler, Appearance::light);
  // No pass has run yet, so the permission is unknown and the button has nothing to offer.
  EXPECT_EQ(section.row()->detailLabel()->text(), settingsTexts::kChecking);
  EXPECT_EQ(section.permissionButton()->text(), settingsTexts::kCheckingButton);
  EXPECT_FALSE(section.permissionButton()->isEnabled());

  struct Case {
    NotificationAuthorization status;
    QString detail;
    QString button;
  };
  const Case cases[] = {
      {NotificationAuthorization::authorized, settingsTexts::kEnabled, settingsTexts::kOpenSettings},
      {NotificationAuthorization::denied, settingsTexts::kDenied, settingsTexts::kOpenSettings},
      {NotificationAuthorization::notDetermined, settingsTexts::kNotYet, settingsTexts::kEnable},
  };
  // One section goes through all the cases, so its texts have to change in place and not just be
  // right when it is built.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail.toStdString());
    client.status = c.status;
    scheduler.synchronize(false);
    settleReminders(scheduler);
    EXPECT_EQ(section.row()->detailLabel()->text(), c.detail);
    EXPECT_EQ(section.permissionButton()->text(), c.button);
    EXPECT_TRUE(section.permissionButton()->isEnabled());
    // isVisibleTo() tells whether the line would show if the section did, so it works although the
    // section is never shown in this test.
    EXPECT_FALSE(section.issueLine()->isVisibleTo(&section));
  }

  // "Open settings…" opens the desktop's settings and looks again.
  int opened = 0;
  section.setOpenDesktopSettings([&] { ++opened; });
  // The last case left the permission undecided, where the button would enable reminders. It has
  // to be granted again for the click to open the settings.
  client.status = NotificationAuthorization::authorized;
  scheduler.synchronize(false);
  settleReminders(scheduler);
  section.permissionButton()->click();
  settleReminders(scheduler);
  // Looking again is an authorization check as well as a pass, so the end of the pass alone is not
  // enough to wait for.
  spinUntil([&] { return !scheduler.requestingAuthorization(); });
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(section.row()->detailLabel()->text(), settingsTexts::kEnabled);
}

TEST_F(ReminderSettingsTest, ASchedulingFailureShowsItsIssueWithRetry) {
  Block chip = Block::make(
      QStringLiteral("b1"), BlockKind::paragraph, DateMention::character(),
      {TextMark{.start = 0,
                .length = 1,
                .dateMention = DateMention{QStringLiteral("c1"), Timestamp{5000}, true, QStringLiteral("UTC")}}});
  addListedThought(host.collection, 'A', {chip});
  client.failAdds = QStringLiteral("the service is gone");
  ReminderSettingsSection section(scheduler, Appearance::light);
  section.show();
  scheduler.synchronize(false);
  settleReminders(scheduler);
  ASSERT_TRUE(scheduler.schedulingIssue().has_value());
  EXPECT_TRUE(section.issueLine()->isVisibleTo(&section));
  EXPECT_EQ(section.issueText()->messageLabel()->text(), *scheduler.schedulingIssue());
  EXPECT_TRUE(section.issueText()->messageLabel()->text().startsWith(ReminderTexts::schedulingFailure));
  EXPECT_TRUE(section.retryButton()->isVisibleTo(&section));
  EXPECT_EQ(section.retryButton()->text(), settingsTexts::kRetry);
  EXPECT_TRUE(section.retryButton()->isEnabled());
  EXPECT_EQ(section.retryButton()->toolTip(), ReminderTexts::retryScheduling);

  host.inRecovery = true;
  // Setting the host's flag tells nobody, so the signal is sent by hand to make the section read
  // the retry state again.
  Q_EMIT scheduler.stateChanged();
  EXPECT_FALSE(section.retryButton()->isEnabled());
  EXPECT_EQ(section.retryButton()->toolTip(), ReminderTexts::afterRecovery);
}

TEST_F(ReminderSettingsTest, ShowingTheSectionTakesAwayTheSchedulersNotice) {
  client.status = NotificationAuthorization::denied;
  scheduler.authorizeIfNeeded();
  settleReminders(scheduler);
  spinUntil([&] { return !scheduler.requestingAuthorization(); });
  // The notice must stand before the section exists, or its absence below would prove nothing.
  ASSERT_TRUE(host.shownNotice.has_value());
  ReminderSettingsSection section(scheduler, Appearance::light);
  section.show();
  EXPECT_FALSE(host.shownNotice.has_value());
}

} // namespace
} // namespace velmora::testing

#pragma once
// The "Notifications" section of the General settings page: whether
// reminders can reach the user (the notification service's state), the
// button that asks again or opens the desktop's notification settings, and
// the last reminder problem with its retry. It reads everything from the
// reminder scheduler and follows its changes; each button is one call into
// it. Coming into view takes away the scheduler's own notice.

#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace velmora {

class ControlButton;
class ReminderScheduler;
class SettingsIssueText;
class SettingsRow;

namespace ReminderSettingsTexts {
inline const QString kSection = QStringLiteral("Notifications");
inline const QString kRow = QStringLiteral("Reminders");
inline const QString kRequesting = QStringLiteral("Respond to the desktop\u2019s permission prompt.");
inline const QString kChecking = QStringLiteral("Checking notification settings\u2026");
inline const QString kEnabled = QStringLiteral("Notifications are enabled on this computer.");
inline const QString kDenied = QStringLiteral("Notifications are turned off in your desktop\u2019s settings.");
inline const QString kNotYet = QStringLiteral("Notifications are not enabled yet.");
inline const QString kWaiting = QStringLiteral("Waiting\u2026");
inline const QString kCheckingButton = QStringLiteral("Checking\u2026");
inline const QString kEnable = QStringLiteral("Enable\u2026");
inline const QString kOpenSettings = QStringLiteral("Open settings\u2026");
inline const QString kRetry = QStringLiteral("Retry");
inline const QString kRetrying = QStringLiteral("Retrying\u2026");
inline const QString kRetryingLine = QStringLiteral("Retrying saved reminders\u2026");
} // namespace ReminderSettingsTexts

class ReminderSettingsSection final : public QWidget {
  Q_OBJECT
public:
  ReminderSettingsSection(ReminderScheduler& reminders, Appearance appearance, QWidget* parent = nullptr);

  SettingsRow* row() const { return row_; }
  ControlButton* permissionButton() const { return permission_; }
  ControlButton* retryButton() const { return retry_; }
  // The issue line (hidden without an issue), its sentence and the
  // retrying text shown instead of it.
  QWidget* issueLine() const { return issueLine_; }
  SettingsIssueText* issueText() const { return issue_; }
  QLabel* retryingLabel() const { return retrying_; }

  // What "Open settings…" starts besides checking again; by default the
  // desktop's notification settings when a known settings program exists.
  void setOpenDesktopSettings(std::function<void()> open) { openDesktopSettings_ = std::move(open); }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void follow();
  void permissionClicked();
  static void openKnownDesktopSettings();

  ReminderScheduler& reminders_;
  SettingsRow* row_ = nullptr;
  ControlButton* permission_ = nullptr;
  QWidget* issueLine_ = nullptr;
  SettingsIssueText* issue_ = nullptr;
  QLabel* retrying_ = nullptr;
  ControlButton* retry_ = nullptr;
  std::function<void()> openDesktopSettings_ = &ReminderSettingsSection::openKnownDesktopSettings;
};

} // namespace velmora

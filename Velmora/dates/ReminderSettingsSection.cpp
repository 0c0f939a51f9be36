/*
 * Builds the notifications section and keeps it a mirror of the reminder scheduler. The
 * constructor makes a permission row and an issue line once; follow() then rewrites texts,
 * visibility and enabled states from the scheduler's getters, first at the end of construction and
 * again at each stateChanged. Clicks only call into the scheduler or start a settings program, and
 * the scheduler's outcome comes back through that signal, so the section keeps no reminder state
 * of its own.
 */
#include "Velmora/dates/ReminderSettingsSection.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/SettingsRows.h"
#include "Velmora/dates/ReminderScheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace velmora {

namespace texts = ReminderSettingsTexts;

ReminderSettingsSection::ReminderSettingsSection(ReminderScheduler& reminders, Appearance appearance, QWidget* parent)
    : QWidget(parent), reminders_(reminders) {
  setObjectName(QStringLiteral("reminder-settings"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* section = new SettingsSection(texts::kSection, appearance, this);
  layout->addWidget(section);

  permission_ = makeSettingsActionButton(texts::kCheckingButton, ControlEmphasis::secondary, false, appearance);
  permission_->setAccessibleName(QStringLiteral("Reminder notification settings"));
  connect(permission_, &ControlButton::clicked, this, &ReminderSettingsSection::permissionClicked);
  row_ = new SettingsRow(texts::kRow, texts::kChecking, permission_, appearance);
  section->addRow(row_);

  // Holds the issue text and the retrying label side by side with equal stretch; follow() shows
  // one of the two, so the visible one takes the width left of the retry button.
  issueLine_ = new QWidget;
  auto* line = new QHBoxLayout(issueLine_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  issue_ = new SettingsIssueText(QString(), appearance, issueLine_);
  retrying_ = new QLabel(texts::kRetryingLine, issueLine_);
  retrying_->setTextFormat(Qt::PlainText);
  QFont small = retrying_->font();
  small.setPixelSize(12);
  retrying_->setFont(small);
  QPalette quiet = retrying_->palette();
  quiet.setColor(QPalette::WindowText, settingsSecondaryText(appearance));
  retrying_->setPalette(quiet);
  retry_ = makeSettingsActionButton(texts::kRetry, ControlEmphasis::secondary, false, appearance);
  retry_->setAccessibleName(QStringLiteral("Retry reminder scheduling"));
  connect(retry_, &ControlButton::clicked, this, [this] { reminders_.retryReminders(); });
  line->addWidget(issue_, 1, Qt::AlignTop);
  line->addWidget(retrying_, 1, Qt::AlignTop);
  line->addWidget(retry_, 0, Qt::AlignTop);
  section->addRow(issueLine_);

  connect(&reminders_, &ReminderScheduler::stateChanged, this, &ReminderSettingsSection::follow);
  // Nothing has been signalled to this section yet, so this first call replaces the placeholder
  // texts and hides an empty issue line.
  follow();
}

void ReminderSettingsSection::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  reminders_.settingsPresented();
}

void ReminderSettingsSection::follow() {
  const bool requesting = reminders_.requestingAuthorization();
  const bool loaded = reminders_.authorizationLoaded();
  const NotificationAuthorization status = reminders_.authorization();

  QString detail;
  // Requesting outranks the loaded check, which outranks the status: until a status is loaded,
  // authorization() may still hold its notDetermined default and would read as not enabled.
  if (requesting)
    detail = texts::kRequesting;
  else if (!loaded)
    detail = texts::kChecking;
  else if (permitted(status))
    detail = texts::kEnabled;
  else if (status == NotificationAuthorization::denied)
    detail = texts::kDenied;
  else
    detail = texts::kNotYet;
  row_->setDetail(detail);

  QString title;
  if (requesting)
    title = texts::kWaiting;
  else if (!loaded)
    title = texts::kCheckingButton;
  else if (status == NotificationAuthorization::notDetermined)
    title = texts::kEnable;
  else
    title = texts::kOpenSettings;
  setSettingsButtonTitle(permission_, title);
  permission_->setEnabled(!requesting && loaded);

  // A permission problem hides a scheduling one. hasSchedulingFailure() is false in the same case,
  // so the retry button shows only beside a scheduling issue.
  const std::optional<QString>& issue =
      reminders_.authorizationIssue() ? reminders_.authorizationIssue() : reminders_.schedulingIssue();
  issueLine_->setVisible(issue.has_value());
  const bool retrying = reminders_.retryingReminders();
  if (issue) issue_->setMessage(*issue);
  issue_->setVisible(!retrying);
  retrying_->setVisible(retrying);
  retry_->setVisible(reminders_.hasSchedulingFailure());
  setSettingsButtonTitle(retry_, retrying ? texts::kRetrying : texts::kRetry);
  retry_->setEnabled(reminders_.canRetryReminders());
  retry_->setToolTip(reminders_.retryHelp());
}

void ReminderSettingsSection::permissionClicked() {
  // A decided status, denied or permitted, opens the desktop's settings first; an undecided one
  // leaves only the asking. The test of the function covers one set empty through
  // setOpenDesktopSettings().
  if (reminders_.authorization() != NotificationAuthorization::notDetermined && openDesktopSettings_)
    openDesktopSettings_();
  // The notification service has no permission of its own: asking is
  // looking again whether one answers.
  reminders_.authorizeIfNeeded();
}

void ReminderSettingsSection::openKnownDesktopSettings() {
  struct Program {
    const char* name;
    QStringList arguments;
  };
  const Program programs[] = {{"gnome-control-center", {QStringLiteral("notifications")}},
                              {"systemsettings", {QStringLiteral("kcm_notifications")}}};
  // The first program that is installed and starts wins: with gnome-control-center absent or
  // failing to start, systemsettings is tried, and with neither nothing opens.
  for (const Program& program : programs) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.name));
    if (!path.isEmpty() && QProcess::startDetached(path, program.arguments)) return;
  }
}

} // namespace velmora

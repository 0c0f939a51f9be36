#pragma once
// Keeps the notification service's waiting reminders equal to those the
// library asks for (ScheduledReminder::collect), tells the user about
// permission and scheduling failures through the store's notice, and opens
// the writing of a clicked reminder.
//
// Passes run one at a time: a request while one runs only
// marks another pass as wanted (requests coalesce), and a pass that sees
// that mark while adding stops before its next request, leaving revision,
// issue and notice as they were for the next pass to settle. Waiting
// requests of other origins (identifiers not starting "velmora.reminder.")
// are never touched, and unchanged ones are not added again. A pass reads
// the library on a thread of the scheduler's own, from a copy of the value as
// it stood when the pass began, following only what changed since the pass
// before (FollowedReminders); the rest runs on the GUI thread.

#include "Velmora/dates/ReminderHost.h"
#include "Velmora/dates/ReminderNotificationClient.h"
#include "Velmora/store/StoreSeams.h"

#include "core/dates/FollowedReminders.h"
#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>

namespace velmora {

namespace ReminderTexts {
inline const QString schedulingFailure = QStringLiteral("Couldn\u2019t schedule a reminder: ");
inline const QString enableFailure = QStringLiteral("Couldn\u2019t enable notifications: ");
inline const QString notificationsOff =
    QStringLiteral("Notifications are off. Enable Velmora in your desktop\u2019s settings to receive reminders.");
inline const QString afterRecovery = QStringLiteral("Available after library recovery finishes");
// What the retry does: it hands the reminders to the notification service
// again (nothing of them is kept in the desktop's settings).
inline const QString retryScheduling =
    QStringLiteral("Try again to schedule your reminders with your desktop\u2019s notification service");
inline const QString enableFirst =
    QStringLiteral("Enable notifications in your desktop\u2019s settings before retrying");
} // namespace ReminderTexts

class ReminderScheduler final : public QObject, public ReminderSeam {
  Q_OBJECT

public:
  // The host and client outlive the scheduler. `now` reads the clock.
  ReminderScheduler(ReminderHost& host, ReminderNotificationClient& client, std::function<Timestamp()> now,
                    QObject* parent = nullptr);
  // Stops a reading of the library under way, so its thread joins at once.
  ~ReminderScheduler() override;

  // Asks for a pass; with `ifWritingChanged`, only when the writing moved
  // since the last completed pass or an issue stands.
  void synchronize(bool ifWritingChanged) override;
  // The application became active, woke or its clock changed.
  void refresh();

  NotificationAuthorization authorization() const { return authorization_; }
  bool authorizationLoaded() const { return authorizationLoaded_; }
  bool requestingAuthorization() const { return requestingAuthorization_; }
  bool retryingReminders() const { return retrying_; }
  const std::optional<QString>& authorizationIssue() const { return authorizationIssue_; }
  const std::optional<QString>& schedulingIssue() const { return schedulingIssue_; }
  std::optional<std::int64_t> scheduledWritingRevision() const { return scheduledRevision_; }

  bool hasSchedulingFailure() const { return schedulingIssue_ && !authorizationIssue_; }
  bool canRetryReminders() const;
  QString retryHelp() const;

  // Runs a pass after a failure; finishes when the passes are done.
  Pending<void> retryReminders();
  // Reads the status and, while it is undecided, asks the service for
  // permission; then announces a refusal and runs a pass. A call while one
  // runs returns at once.
  Pending<void> authorizeIfNeeded();
  void requestNotificationPermission() override { authorizeIfNeeded(); }
  // Finishes when no pass runs (at once when idle): quitting waits on it.
  Pending<void> whenIdle();
  // Quitting: the pass under way stops where it is (its reading of the
  // library too) and none starts until release(); reminders arrive only
  // while the program runs, so an ending program has no use for a pass.
  // Requests meanwhile are kept, and release() runs them (a cancelled quit).
  void hold();
  void release();
  bool running() const { return running_; }

  // The reminder section came into view: the scheduler's notice goes.
  void settingsPresented();

  // A clicked notification's user info: opens the writing of its "blockID".
  void openClicked(const QVariantMap& userInfo);
  void setOpenWriting(std::function<void(const QString& blockID)> open) { openWriting_ = std::move(open); }

Q_SIGNALS:
  void stateChanged();
  void idle();

private:
  struct Pass {
    std::int64_t revision = 0;
    std::vector<ScheduledReminder> desired;
    std::unordered_map<QString, ReminderRequest> pending;
    std::size_t next = 0;
    std::optional<QString> failure;
  };

  void runPasses();
  void reconcile();
  void compareWithPending(std::shared_ptr<Pass> pass);
  void continueAdding(std::shared_ptr<Pass> pass);
  void completePass(const Pass& pass);
  void endPass();
  void receiveAuthorization(NotificationAuthorization status);
  void updateNotice(std::optional<QString> text, bool announce);

  ReminderHost& host_;
  ReminderNotificationClient& client_;
  std::function<Timestamp()> now_;
  std::function<void(const QString&)> openWriting_;

  NotificationAuthorization authorization_ = NotificationAuthorization::notDetermined;
  bool authorizationLoaded_ = false;
  bool requestingAuthorization_ = false;
  bool retrying_ = false;
  std::optional<QString> authorizationIssue_;
  std::optional<QString> schedulingIssue_;
  std::optional<QString> lastNotice_;
  bool pendingSync_ = false;
  bool running_ = false;
  bool held_ = false;
  // Stops the reading of the pass under way; renewed on release().
  std::stop_source readingStop_;
  std::optional<std::int64_t> scheduledRevision_;
  // What passes know of the library, used only on `collecting_`.
  std::shared_ptr<FollowedReminders> followed_ = std::make_shared<FollowedReminders>();
  // Where passes read the library.
  TaskQueue collecting_{1};
};

} // namespace velmora

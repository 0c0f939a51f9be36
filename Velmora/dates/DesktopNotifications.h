#pragma once
// The live notification client: the freedesktop notifications service on
// the session bus. The service keeps no scheduled requests, so the waiting
// ones live here: one precise timer to the earliest (capped at a minute, and
// re-armed by `rearm()` on wake, clock change and activation) sends the due
// ones with Notify and forgets them. `remove` forgets waiting ones and
// closes delivered ones. A click ("default" action) on one of ours gives its
// user info through `clicked`.
//
// Permission: the service has none. Authorized while a server answers
// GetServerInformation, denied when none does. Every call is asynchronous
// with a time-out, so a hung server never blocks the window. Reminders
// arrive only while the program runs.

// Qt first: moc reads headers as C++17 and trips over <compare> reached
// through the core's headers before Qt's own.
#include <QObject>

#include "Velmora/dates/ReminderNotificationClient.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace velmora {

namespace NotificationTexts {
inline const QString noServer = QStringLiteral("No notification service answered on this desktop.");
} // namespace NotificationTexts

class DesktopNotifications final : public QObject, public ReminderNotificationClient {
  Q_OBJECT

public:
  // `bus` is the session bus in the program, a private bus in tests.
  DesktopNotifications(QDBusConnection bus, std::function<Timestamp()> now, QObject* parent = nullptr);

  Pending<NotificationAuthorization> authorization() override;
  Pending<std::expected<bool, QString>> requestAuthorization() override;
  Pending<std::vector<ReminderRequest>> pendingRequests() override;
  Pending<std::expected<void, QString>> add(const ReminderRequest& request) override;
  void remove(const QStringList& identifiers) override;

  // Sends what is due and sets the timer to the next; call when the clock
  // may have jumped.
  void rearm();

  static constexpr int kCallTimeoutMs = 5000;
  static constexpr int kLongestWaitMs = 60000;

Q_SIGNALS:
  void clicked(const QVariantMap& userInfo);

private Q_SLOTS:
  void onActionInvoked(uint id, const QString& action);
  void onNotificationClosed(uint id, uint reason);

private:
  void deliver(const ReminderRequest& request);

  QDBusConnection bus_;
  std::function<Timestamp()> now_;
  QTimer timer_;
  QHash<QString, ReminderRequest> waiting_;
  // Delivered notifications by the server's id, and the other way.
  QHash<uint, ReminderRequest> delivered_;
  QHash<QString, uint> deliveredIDs_;
  bool bodyMarkup_ = false;
};

} // namespace velmora

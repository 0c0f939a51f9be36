/*
 * Holds reminders in memory and shows them over D-Bus when their time comes. An added request
 * waits under its identifier until rearm() finds it due and hands it to deliver(); the id in the
 * server's reply then ties it to later click and close signals. Adding, removing and the timer all
 * lead to rearm(), which works out the next wait afresh from the waiting table, so no other step
 * has to track which request comes first.
 */
#include "Velmora/dates/DesktopNotifications.h"

#include "core/foundation/NextTurn.h"
#include "core/foundation/Pending.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velmora {

namespace {

const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationCall(const QString& method) {
  return QDBusMessage::createMethodCall(kNotificationService, kNotificationPath, kNotificationInterface, method);
}

// Calls asynchronously and hands the reply to `done` on this thread.
void callService(const QDBusConnection& bus, const QDBusMessage& message, QObject* context,
                 std::function<void(const QDBusMessage&)> done) {
  // Without a bus the pending call never reports: answer with the error on
  // the next turn of the event loop, as a reply would come.
  if (!bus.isConnected()) {
    onNextTurn(context, [done = std::move(done)] {
      done(QDBusMessage::createError(QDBusError::Disconnected, QStringLiteral("No session bus.")));
    });
    return;
  }
  // The watcher is a child of the context, so destroying the context also ends the wait and `done`
  // is not called on a dead object.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, DesktopNotifications::kCallTimeoutMs), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, done = std::move(done)](QDBusPendingCallWatcher*) {
                     done(watcher->reply());
                     watcher->deleteLater();
                   });
}

// User text shown by a server that reads markup: `<` and `&` as typed.
QString escapedBody(const QString& body) {
  QString escaped = body;
  // The ampersand must go first: "a<b" becomes "a&lt;b", and escaping `&` afterwards would turn
  // that into "a&amp;lt;b".
  escaped.replace(u'&', QStringLiteral("&amp;"))
      .replace(u'<', QStringLiteral("&lt;"))
      .replace(u'>', QStringLiteral("&gt;"));
  return escaped;
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, std::function<Timestamp()> now, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), now_(std::move(now)) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &DesktopNotifications::rearm);
  // The slots are named by string, so the argument types here must match the declarations in the
  // header; the compiler does not check them.
  bus_.connect(kNotificationService, kNotificationPath, kNotificationInterface, QStringLiteral("ActionInvoked"), this,
               SLOT(onActionInvoked(uint, QString)));
  bus_.connect(kNotificationService, kNotificationPath, kNotificationInterface, QStringLiteral("NotificationClosed"),
               this, SLOT(onNotificationClosed(uint, uint)));
}

Pending<NotificationAuthorization> DesktopNotifications::authorization() {
  auto promise = std::make_shared<Promise<NotificationAuthorization>>();
  callService(bus_, notificationCall(QStringLiteral("GetServerInformation")), this,
              [promise](const QDBusMessage& reply) {
                // An error reply, which is also what a time-out or a missing bus gives, counts as
                // denied.
                promise->fulfil(reply.type() == QDBusMessage::ReplyMessage ? NotificationAuthorization::authorized
                                                                           : NotificationAuthorization::denied);
              });
  return promise->pending();
}

Pending<std::expected<bool, QString>> DesktopNotifications::requestAuthorization() {
  return authorization().then(this, [](NotificationAuthorization status) {
    // A missing server gives false here, not the error case.
    return std::expected<bool, QString>(status == NotificationAuthorization::authorized);
  });
}

Pending<std::vector<ReminderRequest>> DesktopNotifications::pendingRequests() {
  std::vector<ReminderRequest> requests(waiting_.cbegin(), waiting_.cend());
  return fulfilled(std::move(requests));
}

Pending<std::expected<void, QString>> DesktopNotifications::add(const ReminderRequest& request) {
  // Asking for the capabilities proves a server is there and tells whether
  // bodies are read as markup.
  auto promise = std::make_shared<Promise<std::expected<void, QString>>>();
  callService(bus_, notificationCall(QStringLiteral("GetCapabilities")), this,
              [this, promise, request](const QDBusMessage& reply) {
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                  promise->fulfil(std::unexpected(NotificationTexts::noServer));
                  return;
                }
                bodyMarkup_ = reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
                // Keyed by identifier, so a second request with the same one replaces the first.
                // The rearm() below sends it at once if its trigger has already passed.
                waiting_.insert(request.identifier, request);
                promise->fulfil(std::expected<void, QString>());
                rearm();
              });
  return promise->pending();
}

void DesktopNotifications::remove(const QStringList& identifiers) {
  for (const QString& identifier : identifiers) {
    waiting_.remove(identifier);
    const auto found = deliveredIDs_.constFind(identifier);
    if (found == deliveredIDs_.constEnd()) continue;
    QDBusMessage close = notificationCall(QStringLiteral("CloseNotification"));
    close << *found;
    callService(bus_, close, this, [](const QDBusMessage&) {});
    // Forgotten without waiting for the server's close signal, which then finds no entry and does
    // nothing. The id is read through `found`, so that entry is erased last.
    delivered_.remove(*found);
    deliveredIDs_.erase(found);
  }
  // The removed request may have been the one the timer was set for.
  if (!identifiers.isEmpty()) rearm();
}

void DesktopNotifications::rearm() {
  const double now = now_().unixSeconds();
  std::vector<ReminderRequest> due;
  std::optional<double> earliest;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    // A request without a trigger counts as second 0 and is therefore due immediately.
    const double at = double(it->triggerSeconds.value_or(0));
    if (at <= now) {
      due.push_back(*it);
      it = waiting_.erase(it);
    } else {
      earliest = earliest ? std::min(*earliest, at) : at;
      ++it;
    }
  }
  // The hash has no useful order, so requests that fell due together, for instance during sleep,
  // are sorted to go out earliest first.
  std::sort(due.begin(), due.end(),
            [](const ReminderRequest& a, const ReminderRequest& b) { return a.triggerSeconds < b.triggerSeconds; });
  for (const ReminderRequest& request : due) deliver(request);
  if (!earliest) {
    timer_.stop();
    return;
  }
  // A trigger 90 s away is cut to 60000 ms; that time-out sends nothing, and the next pass waits
  // the remaining 30 s. Rounding up matters for the last stretch: 250.4 ms becomes 251, so the
  // timer is not set short of the trigger.
  const double waitMs = std::clamp((*earliest - now) * 1000.0, 0.0, double(kLongestWaitMs));
  timer_.start(static_cast<int>(std::ceil(waitMs)));
}

void DesktopNotifications::deliver(const ReminderRequest& request) {
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("velmora"));
  QDBusMessage notify = notificationCall(QStringLiteral("Notify"));
  // The argument order and types are fixed by the Notify method. The 0 asks for a new notification
  // instead of replacing one, the "default" key is what onActionInvoked() looks for, and -1 leaves
  // the expiry to the server.
  notify << QStringLiteral("Velmora") << uint(0) << QString() << request.title
         << (bodyMarkup_ ? escapedBody(request.body) : request.body)
         << QStringList{QStringLiteral("default"), QStringLiteral("Open")} << hints << int(-1);
  callService(bus_, notify, this, [this, request](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    const uint id = reply.arguments().constFirst().toUInt();
    // Both directions are stored together: clicks and closes arrive with the server's id, while
    // remove() knows only the identifier.
    delivered_.insert(id, request);
    deliveredIDs_.insert(request.identifier, id);
  });
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
  if (action != u"default") return;
  const auto found = delivered_.constFind(id);
  // The server's signals can concern other programs' notifications too; only ids recorded by
  // deliver() go further.
  if (found == delivered_.constEnd()) return;
  QVariantMap userInfo;
  if (found->blockID) userInfo.insert(QStringLiteral("blockID"), *found->blockID);
  userInfo.insert(QStringLiteral("thoughtID"), found->thoughtID);
  Q_EMIT clicked(userInfo);
}

void DesktopNotifications::onNotificationClosed(uint id, uint) {
  const auto found = delivered_.constFind(id);
  if (found == delivered_.constEnd()) return;
  // Must precede the erase, because the identifier is read from the entry being erased.
  deliveredIDs_.remove(found->identifier);
  delivered_.erase(found);
}

} // namespace velmora

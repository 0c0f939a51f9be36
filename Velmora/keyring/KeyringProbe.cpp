/*
 * Asks the Secret Service over the session bus whether an item with a given service and account
 * exists, and reduces the reply to one KeyringItem. Both entry points send the same SearchItems
 * call and read its reply through itemOf; one blocks for the answer, the other returns a Pending
 * that a call watcher fulfils later. Without a bus connection both answer noKeyring.
 */
#include "Velmora/keyring/KeyringProbe.h"

#include "core/foundation/Pending.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <map>
#include <memory>

namespace velmora {

namespace {

using Attributes = QMap<QString, QString>;

QDBusMessage searchCall(const QString& service, const QString& account) {
  // A function-local static, so the map type is registered once, before the first call carries
  // such a map; QtDBus can't marshal an unregistered type.
  static const int registered = [] {
    qDBusRegisterMetaType<Attributes>();
    return 0;
  }();
  (void)registered;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
  call << QVariant::fromValue(Attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}});
  return call;
}

// SearchItems answers the unlocked items, then the locked ones.
KeyringItem itemOf(const QDBusMessage& reply) {
  // An error reply, which includes a timeout after 10'000 ms, counts as no keyring.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return KeyringItem::noKeyring;
  const auto count = [](const QVariant& paths) {
    return qdbus_cast<QList<QDBusObjectPath>>(paths.value<QDBusArgument>()).size();
  };
  // Unlocked wins: one unlocked and one locked match give unlocked.
  if (count(reply.arguments().at(0)) > 0) return KeyringItem::unlocked;
  if (count(reply.arguments().at(1)) > 0) return KeyringItem::locked;
  return KeyringItem::absent;
}

} // namespace

KeyringItem probeKeyringItem(const QString& service, const QString& account) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return KeyringItem::noKeyring;
  return itemOf(bus.call(searchCall(service, account), QDBus::Block, 10'000));
}

Pending<KeyringItem> probeKeyringItemLater(const QString& service, const QString& account) {
  auto promise = std::make_shared<Promise<KeyringItem>>();
  Pending<KeyringItem> future = promise->pending();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    promise->fulfil(KeyringItem::noKeyring);
    return future;
  }
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(searchCall(service, account), 10'000));
  // The lambda shares the promise, which therefore outlives this function until the watcher is
  // deleted.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [promise](QDBusPendingCallWatcher* done) {
    promise->fulfil(itemOf(done->reply()));
    done->deleteLater();
  });
  return future;
}

} // namespace velmora

/*
 * Looks up a display name for this computer over D-Bus, with every outcome (no bus, error reply,
 * blank name, real name) ending in one closure that fulfils the promise, so the caller gets a name
 * and never an error.
 */
#include "Velmora/sync/DeviceName.h"

#include "core/foundation/Pending.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QSysInfo>

#include <memory>

namespace velmora {

namespace {
constexpr int kHostnameTimeoutMs = 2000;
}

QString fallbackDeviceName() {
  const QString host = QSysInfo::machineHostName().trimmed();
  return host.isEmpty() ? QStringLiteral("Computer") : host;
}

Pending<QString> lookUpDeviceName() {
  auto promise = std::make_shared<Promise<QString>>();
  Pending<QString> answer = promise->pending();
  // The closure shares ownership of the promise, keeping it alive after this function returns. A
  // name of only spaces trims to empty and takes the fallback.
  auto finish = [promise](const QString& name) {
    promise->fulfil(name.trimmed().isEmpty() ? fallbackDeviceName() : name.trimmed());
  };
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    finish({});
    return answer;
  }
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  ask << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
  // The watcher has no parent, so its handler must delete it. A call that times out finishes as an
  // error reply.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, kHostnameTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [finish](QDBusPendingCallWatcher* done) {
    QDBusPendingReply<QDBusVariant> reply = *done;
    finish(reply.isError() ? QString() : reply.value().variant().toString());
    done->deleteLater();
  });
  return answer;
}

} // namespace velmora

#include "Velmora/keyring/SessionBusAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

std::optional<QByteArray> sessionBusAddressFor(const SessionBusFacts& facts) {
  if (facts.addressSet || facts.runtimeBusExists || facts.launcherInstalled) return std::nullopt;
  // An address of no known kind: both libraries fail at once instead of
  // forking to launch a bus that can't be launched.
  return QByteArrayLiteral("disabled:");
}

void settleSessionBusAddress() {
  SessionBusFacts facts;
  facts.addressSet = !qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty();
  if (!facts.addressSet) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    facts.runtimeBusExists =
        !runtime.isEmpty() && QFileInfo::exists(QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("bus")));
    facts.launcherInstalled = !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty();
  }
  if (const auto address = sessionBusAddressFor(facts)) qputenv("DBUS_SESSION_BUS_ADDRESS", *address);
}

} // namespace velmora

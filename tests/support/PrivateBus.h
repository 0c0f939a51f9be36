#pragma once
// A D-Bus session bus of the test's own (a dbus-daemon child), so that no
// desktop service is touched: connections to it by name, and its address for
// a program started on it.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace velmora::testing {

class PrivateBus {
public:
  PrivateBus() {
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
      address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }
  bool running() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }

private:
  QProcess daemon_;
  QString address_;
};

} // namespace velmora::testing

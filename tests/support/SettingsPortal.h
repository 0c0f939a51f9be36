#pragma once
// The desktop's settings portal as a program hears it on a test's bus
// (PrivateBus.h): it answers no question, and announces a setting when the
// test says so.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariant>

#include <utility>

namespace velmora::testing {

class SettingsPortal final : public QDBusVirtualObject {
public:
  explicit SettingsPortal(QDBusConnection bus) : bus_(std::move(bus)) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return false; }

  // Registers the portal's object and name on the bus.
  bool publish() {
    return bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this) &&
           bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
  }

  bool announce(const QString& space, const QString& key, const QVariant& value) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                   QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << space << key << QVariant::fromValue(QDBusVariant(value));
    return bus_.send(signal);
  }

private:
  QDBusConnection bus_;
};

} // namespace velmora::testing

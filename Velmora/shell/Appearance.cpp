#include "Velmora/shell/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace velmora {

std::optional<int> readPortalColorScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  // The value arrives as a variant, sometimes wrapped in a second one.
  QVariant value = reply.arguments().first();
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  bool ok = false;
  const int scheme = static_cast<int>(value.toUInt(&ok));
  return ok ? std::optional<int>(scheme) : std::nullopt;
}

Appearance appearanceFor(std::optional<int> portalScheme, const QColor& windowColor) {
  if (portalScheme == 1) return Appearance::dark;
  if (portalScheme == 2) return Appearance::light;
  return windowColor.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

AppearanceSettings currentAppearance() {
  AppearanceSettings settings;
  settings.appearance = appearanceFor(readPortalColorScheme(), QGuiApplication::palette().color(QPalette::Window));
  return settings;
}

} // namespace velmora

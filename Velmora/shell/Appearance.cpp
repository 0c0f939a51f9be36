#include "Velmora/shell/Appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include <map>

namespace velmora {

namespace {

constexpr auto kAppearanceNamespace = "org.freedesktop.appearance";
constexpr auto kInterfaceNamespace = "org.gnome.desktop.interface";

// Values arrive as variants, sometimes wrapped in a second one.
QVariant unwrapped(QVariant value) {
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  return value;
}

std::optional<int> readInt(const QVariantMap& values, const char* key) {
  const auto found = values.find(QString::fromLatin1(key));
  if (found == values.end()) return std::nullopt;
  bool ok = false;
  const int number = static_cast<int>(unwrapped(*found).toUInt(&ok));
  return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<bool> readBool(const QVariantMap& values, const char* key) {
  const auto found = values.find(QString::fromLatin1(key));
  if (found == values.end()) return std::nullopt;
  const QVariant value = unwrapped(*found);
  if (value.userType() != QMetaType::Bool) return std::nullopt;
  return value.toBool();
}

// ReadAll answers a{sa{sv}}: namespace → key → value.
std::map<QString, QVariantMap> decodeNamespaces(const QVariant& reply) {
  std::map<QString, QVariantMap> result;
  if (reply.userType() != qMetaTypeId<QDBusArgument>()) return result;
  const QDBusArgument argument = reply.value<QDBusArgument>();
  argument.beginMap();
  while (!argument.atEnd()) {
    QString space;
    QVariantMap values;
    argument.beginMapEntry();
    argument >> space;
    argument.beginMap();
    while (!argument.atEnd()) {
      QString key;
      QDBusVariant value;
      argument.beginMapEntry();
      argument >> key >> value;
      argument.endMapEntry();
      values.insert(key, value.variant());
    }
    argument.endMap();
    argument.endMapEntry();
    result.emplace(space, std::move(values));
  }
  argument.endMap();
  return result;
}

} // namespace

PortalAppearance readPortalAppearance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return {};
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("ReadAll"));
  call << QStringList{QString::fromLatin1(kAppearanceNamespace), QString::fromLatin1(kInterfaceNamespace)};
  const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  const auto spaces = decodeNamespaces(reply.arguments().first());
  PortalAppearance portal;
  if (auto found = spaces.find(QString::fromLatin1(kAppearanceNamespace)); found != spaces.end()) {
    portal.colorScheme = readInt(found->second, "color-scheme");
    portal.contrast = readInt(found->second, "contrast");
  }
  if (auto found = spaces.find(QString::fromLatin1(kInterfaceNamespace)); found != spaces.end())
    portal.enableAnimations = readBool(found->second, "enable-animations");
  return portal;
}

Appearance appearanceFor(std::optional<int> portalScheme, const QColor& windowColor) {
  if (portalScheme == 1) return Appearance::dark;
  if (portalScheme == 2) return Appearance::light;
  return windowColor.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

AppearanceSettings appearanceSettingsFor(const PortalAppearance& portal, const QColor& windowColor) {
  AppearanceSettings settings;
  settings.appearance = appearanceFor(portal.colorScheme, windowColor);
  settings.increasedContrast = portal.contrast == 1;
  settings.reduceMotion = portal.enableAnimations == false;
  return settings;
}

AppearanceSettings currentAppearance() {
  return appearanceSettingsFor(readPortalAppearance(), QGuiApplication::palette().color(QPalette::Window));
}

} // namespace velmora

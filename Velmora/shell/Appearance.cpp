/*
 * Turns desktop settings into the light or dark look, the contrast and the motion the application
 * uses. A whole portal reply is decoded into namespaces and passed value by value through
 * applyPortalSetting(), which fills a PortalAppearance. appearanceSettingsFor() then settles it,
 * with the window colour deciding where the portal states no preference. Missing values stay empty
 * optionals until that last step.
 */
#include "Velmora/shell/Appearance.h"

#include <QDBusArgument>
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
  // A loop, so any depth of wrapping ends at the plain value.
  return value;
}

std::optional<int> asInt(const QVariant& value) {
  bool ok = false;
  const int number = static_cast<int>(unwrapped(value).toUInt(&ok));
  return ok ? std::optional<int>(number) : std::nullopt;
}

// Strict on purpose of type: a number or a string gives no value instead of being converted, so it
// cannot pass for false and switch motion off.
std::optional<bool> asBool(const QVariant& value) {
  const QVariant plain = unwrapped(value);
  if (plain.userType() != QMetaType::Bool) return std::nullopt;
  return plain.toBool();
}

// ReadAll answers a{sa{sv}}: namespace → key → value.
std::map<QString, QVariantMap> decodeNamespaces(const QVariant& reply) {
  std::map<QString, QVariantMap> result;
  if (reply.userType() != qMetaTypeId<QDBusArgument>()) return result;
  // Must be const: QDBusArgument overloads beginMapEntry(), endMapEntry() and endMap(), and the
  // const ones read while the others write.
  const QDBusArgument argument = reply.value<QDBusArgument>();
  argument.beginMap();
  while (!argument.atEnd()) {
    QString space;
    QVariantMap values;
    // The argument is read as a stream, so the key comes before the value and each begin needs its
    // end, the inner map's before the outer entry's.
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

QStringList portalNamespaces() {
  return {QString::fromLatin1(kAppearanceNamespace), QString::fromLatin1(kInterfaceNamespace)};
}

PortalAppearance portalAppearanceFrom(const QVariant& readAllReply) {
  PortalAppearance portal;
  for (const auto& [space, values] : decodeNamespaces(readAllReply))
    for (auto value = values.begin(); value != values.end(); ++value)
      applyPortalSetting(portal, space, value.key(), value.value());
  return portal;
}

// True means the setting is one that is followed, not that its value was readable: a value of the
// wrong type empties the field and still returns true.
bool applyPortalSetting(PortalAppearance& portal, const QString& space, const QString& key, const QVariant& value) {
  if (space == QLatin1String(kAppearanceNamespace) && key == QLatin1String("color-scheme"))
    portal.colorScheme = asInt(value);
  else if (space == QLatin1String(kAppearanceNamespace) && key == QLatin1String("contrast"))
    portal.contrast = asInt(value);
  else if (space == QLatin1String(kInterfaceNamespace) && key == QLatin1String("enable-animations"))
    portal.enableAnimations = asBool(value);
  else
    return false;
  return true;
}

Appearance appearanceFor(std::optional<int> portalScheme, const QColor& windowColor) {
  if (portalScheme == 1) return Appearance::dark;
  if (portalScheme == 2) return Appearance::light;
  // Reached for a missing scheme and for numbers other than 1 and 2. A window colour of #303030
  // has lightness 0.19 and gives dark; exactly 0.5 gives light.
  return windowColor.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

AppearanceSettings appearanceSettingsFor(const PortalAppearance& portal, const QColor& windowColor) {
  AppearanceSettings settings;
  settings.appearance = appearanceFor(portal.colorScheme, windowColor);
  settings.increasedContrast = portal.contrast == 1;
  // Compares with false rather than negating, since negating an optional asks whether it is empty:
  // a desktop that says nothing about animations keeps them.
  settings.reduceMotion = portal.enableAnimations == false;
  return settings;
}

// With an empty portal only light or dark is decided, from the palette; increased contrast and
// reduced motion both come out false.
AppearanceSettings paletteAppearance() {
  return appearanceSettingsFor({}, QGuiApplication::palette().color(QPalette::Window));
}

} // namespace velmora

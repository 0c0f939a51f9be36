#pragma once
// How the desktop asks the program to look. The freedesktop settings portal
// answers when it runs: "color-scheme" (1 prefers dark, 2 prefers light) and
// "contrast" (1 asks for higher contrast) in "org.freedesktop.appearance",
// and GNOME's "enable-animations" (off means reduce motion). Without an
// answer the palette's window lightness picks light or dark, and increased
// contrast and reduced motion stay off.

#include "Velmora/controls/look/ControlPalette.h"

#include <QColor>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace velmora {

struct AppearanceSettings {
  Appearance appearance = Appearance::light;
  bool increasedContrast = false;
  bool reduceMotion = false;

  friend bool operator==(const AppearanceSettings&, const AppearanceSettings&) = default;
};

// What the portal said; a field is absent when it did not say.
struct PortalAppearance {
  std::optional<int> colorScheme;
  std::optional<int> contrast;
  std::optional<bool> enableAnimations;

  friend bool operator==(const PortalAppearance&, const PortalAppearance&) = default;
};

// The settings namespaces asked for.
QStringList portalNamespaces();

// The portal's ReadAll answer (namespace → key → value) for the namespaces
// above; a field the answer lacks stays absent.
PortalAppearance portalAppearanceFrom(const QVariant& readAllReply);
// Takes one announced setting into `portal`; false when it is not one of ours.
bool applyPortalSetting(PortalAppearance& portal, const QString& space, const QString& key, const QVariant& value);

// Pure: the appearance for a portal answer and the palette's window colour.
Appearance appearanceFor(std::optional<int> portalScheme, const QColor& windowColor);
AppearanceSettings appearanceSettingsFor(const PortalAppearance& portal, const QColor& windowColor);

// What the palette alone says (before or without the portal's answer).
AppearanceSettings paletteAppearance();

} // namespace velmora

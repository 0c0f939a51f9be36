#pragma once
// How the desktop asks the program to look. The freedesktop settings portal
// answers when it runs: "color-scheme" (1 prefers dark, 2 prefers light) and
// "contrast" (1 asks for higher contrast) in "org.freedesktop.appearance",
// and GNOME's "enable-animations" (off means reduce motion). Without an
// answer the palette's window lightness picks light or dark, and increased
// contrast and reduced motion stay off.

#include "Velmora/shell/ControlPalette.h"

#include <QColor>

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

// One short, blocking D-Bus call; all absent without a session bus or portal.
PortalAppearance readPortalAppearance();

// Pure: the appearance for a portal answer and the palette's window colour.
Appearance appearanceFor(std::optional<int> portalScheme, const QColor& windowColor);
AppearanceSettings appearanceSettingsFor(const PortalAppearance& portal, const QColor& windowColor);

// Asks the portal and the application palette.
AppearanceSettings currentAppearance();

} // namespace velmora

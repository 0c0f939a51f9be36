#pragma once
// Which appearance the desktop asks for. The freedesktop settings portal's
// "color-scheme" (1 = prefer dark, 2 = prefer light) decides when it
// answers; otherwise the application palette's window lightness does.
// Increased contrast and reduced motion have no portal setting here and
// stay off.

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

// The portal's answer: 1 dark, 2 light, 0 (no preference) or none.
std::optional<int> readPortalColorScheme();

// Pure: the appearance for a portal answer and the palette's window colour.
Appearance appearanceFor(std::optional<int> portalScheme, const QColor& windowColor);

// Asks the portal (a short, blocking D-Bus call) and the application palette.
AppearanceSettings currentAppearance();

} // namespace velmora

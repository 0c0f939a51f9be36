/*
 * Holds the grey levels and gold components behind the palette names, and the ordered rules that
 * turn an interaction state into a fill alpha. In both functions the appearance or state is passed
 * in and nothing is remembered between calls.
 */
#include "Velmora/controls/look/ControlPalette.h"

namespace velmora {

namespace {

QColor neutral(int light, int dark, Appearance appearance) {
  const int level = appearance == Appearance::dark ? dark : light;
  return QColor::fromRgb(level, level, level);
}

} // namespace

QColor paletteColor(PaletteColor color, Appearance appearance) {
  switch (color) {
  case PaletteColor::shell:
  case PaletteColor::sidebar: return neutral(240, 29, appearance);
  case PaletteColor::canvas: return neutral(248, 22, appearance);
  case PaletteColor::paper: return neutral(254, 45, appearance);
  case PaletteColor::writing: return neutral(254, 27, appearance);
  case PaletteColor::inset: return neutral(245, 38, appearance);
  case PaletteColor::floating: return neutral(255, 55, appearance);
  case PaletteColor::gold:
    // Decimal components as they stand, not rounded to 8-bit levels.
    return appearance == Appearance::dark ? QColor::fromRgbF(0.90F, 0.76F, 0.49F)
                                          : QColor::fromRgbF(0.43F, 0.31F, 0.12F);
  }
  return {};
}

double ControlVisualState::fillOpacity() const {
  const bool live = enabled && windowActive;
  if (emphasis == ControlEmphasis::primary) {
    if (live && pressed) return 0.72;
    if (live && hovered) return 0.94;
    if (live) return 0.86;
    if (enabled) return 0.5;
    return 0.12;
  }
  // The first match wins, so the order is the rule: a live selected control that is pressed gets
  // the pressed strength, 0.13 or 0.2 with increased contrast, and never reaches the selected
  // lines. Those come before plain hover, so a selected control keeps 0.13 under the pointer
  // whatever the contrast.
  if (live && pressed) return increasedContrast ? 0.2 : 0.13;
  if (selected && live && hovered) return 0.13;
  if (selected && windowActive) return 0.09;
  if (selected) return 0.055;
  if (live && hovered) return increasedContrast ? 0.13 : 0.065;
  if (emphasis == ControlEmphasis::secondary) return enabled ? 0.045 : 0.025;
  return 0;
}

} // namespace velmora

#pragma once
// The colours the pickers draw with, for the editor's appearance: the
// floating surface, its hairline, and the label inks (primary, secondary,
// tertiary) of the desktop's light or dark text.

#include "Velmora/controls/look/ControlPalette.h"

#include <QColor>

namespace velmora {

struct PickerLook {
  Appearance appearance = Appearance::light;
  bool increasedContrast = false;

  QColor label(double alpha = 1) const;
  QColor secondaryLabel() const;
  QColor tertiaryLabel() const;
  QColor surface() const { return paletteColor(PaletteColor::floating, appearance); }

  friend bool operator==(const PickerLook&, const PickerLook&) = default;
};

} // namespace velmora

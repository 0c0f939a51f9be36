#pragma once
// The shared look of the self-drawn controls: eight named colours with a
// light and a dark value each, the three emphasis levels, and the one rule
// that turns a control's interaction state into the strength of its fill.
// Any appearance that is not dark takes the light value.

#include <QColor>

namespace velmora {

enum class Appearance { light, dark };

enum class PaletteColor { shell, sidebar, canvas, paper, writing, inset, floating, gold };

// The colour as drawn in the given appearance (sRGB, alpha 1). The sidebar
// is the shell colour.
QColor paletteColor(PaletteColor color, Appearance appearance);

enum class ControlEmphasis { quiet, secondary, primary };

struct ControlVisualState {
  ControlEmphasis emphasis = ControlEmphasis::quiet;
  bool selected = false;
  bool hovered = false;
  bool pressed = false;
  bool enabled = true;
  bool windowActive = true;
  bool increasedContrast = false;

  // The alpha at which the control's background fill is painted, 0 to 1.
  double fillOpacity() const;

  friend bool operator==(const ControlVisualState&, const ControlVisualState&) = default;
};

} // namespace velmora

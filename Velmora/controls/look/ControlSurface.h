#pragma once
// How one self-drawn control is painted: label colour and opacity, fill
// colour and strength, the raised selection plate, the contrast outline and
// the focus ring, from the control's own fields and its surroundings
// (enabled, window active, keyboard focus, contrast). A pure function, so
// every control that draws itself looks the same.

#include "Velmora/controls/look/ControlPalette.h"

#include <QColor>

#include <optional>

namespace velmora {

struct SurfaceInput {
  bool selected = false;
  ControlEmphasis emphasis = ControlEmphasis::quiet;
  std::optional<QColor> tint; // none: the primary label colour
  bool pressed = false;
  bool destructive = false;
  std::optional<bool> focusRing; // none: when the control has keyboard focus
  bool raisedSelection = false;
  // Surroundings.
  bool hovered = false;
  bool enabled = true;
  bool windowActive = true;
  bool hasFocus = false;
  bool increasedContrast = false;
  Appearance appearance = Appearance::light;
};

struct SurfaceLook {
  QColor label; // alpha carries the label opacity
  QColor fill;  // alpha carries the fill strength
  bool raisedPlate = false;
  double outlineOpacity = 0; // the 1 px contrast outline
  bool focusRing = false;

  friend bool operator==(const SurfaceLook&, const SurfaceLook&) = default;
};

// The label colour of the appearance (near-black or near-white).
QColor primaryLabelColor(Appearance appearance);
// The label colour faded for secondary lines.
QColor secondaryLabelColor(Appearance appearance, double alpha = 0.55);
// The text-background colour a primary control's label takes.
QColor textBackgroundColor(Appearance appearance);

// Hover shows only on a live control (enabled, window active); callers pass
// their raw pointer state and this drops it otherwise.
SurfaceLook surfaceLook(const SurfaceInput& input);

// The look part of the way from `rest` to `hovered` (0 to 1): label and fill
// mixed, the rest as `hovered` has it.
SurfaceLook blendedLook(const SurfaceLook& rest, const SurfaceLook& hovered, double progress);

// The colour of hairlines between parts of the window.
QColor separatorColor(Appearance appearance);

// The page area beside the sidebar: margins around the rounded (radius 18)
// page colour.
struct WorkingSurfaceMargins {
  int leading = 0;
  int trailing = 12;
  int bottom = 12;
  int top = 0;

  friend bool operator==(const WorkingSurfaceMargins&, const WorkingSurfaceMargins&) = default;
};
WorkingSurfaceMargins workingSurfaceMargins(bool sidebarVisible);

} // namespace velmora

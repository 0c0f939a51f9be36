/*
 * Works out the colours and flags for painting a control, without painting anything. surfaceLook
 * settles which states count, then picks the label, fill, outline and ring from them; blendedLook
 * takes two such results and mixes them for a hover transition.
 */
#include "Velmora/controls/look/ControlSurface.h"

namespace velmora {

QColor primaryLabelColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}

QColor secondaryLabelColor(Appearance appearance, double alpha) {
  QColor colour = primaryLabelColor(appearance);
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

QColor textBackgroundColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}

namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QColor opaque(QColor color) {
  color.setAlpha(255);
  return color;
}

} // namespace

SurfaceLook surfaceLook(const SurfaceInput& in) {
  const bool active = in.enabled && in.windowActive;
  const bool hovered = in.hovered && active;
  const bool showDestructive = in.destructive && active && (hovered || in.pressed);
  // The label colour carries an alpha of 217; it is made opaque here because the strengths below
  // replace the alpha rather than multiply it.
  const QColor base = in.tint.value_or(opaque(primaryLabelColor(in.appearance)));
  const QColor red(255, 59, 48);

  SurfaceLook look;
  QColor label;
  // Primary comes before destructive: a hovered destructive primary control turns its fill red but
  // keeps the text background colour for its label.
  if (in.emphasis == ControlEmphasis::primary && in.enabled)
    label = textBackgroundColor(in.appearance);
  else if (showDestructive)
    label = red;
  else
    label = base;
  double labelOpacity = 0.38;
  if (in.enabled) labelOpacity = in.emphasis == ControlEmphasis::primary ? 1.0 : (in.windowActive ? 0.9 : 0.58);
  look.label = withAlpha(label, labelOpacity);

  const QColor fillColor = showDestructive ? red : base;
  double fillAlpha = 0;
  // A raised selection is shown by its plate, so the fill adds only a faint tint for press or
  // hover instead of the usual selected strength.
  look.raisedPlate = in.raisedSelection && in.selected;
  if (look.raisedPlate) {
    if (active && in.pressed)
      fillAlpha = 0.08;
    else if (active && hovered)
      fillAlpha = 0.035;
  } else {
    // The values are matched to the fields of ControlVisualState by position. Six of them are
    // bools, so a swapped pair would still compile; keep the order of the declaration.
    fillAlpha = ControlVisualState{in.emphasis,     in.selected,         hovered, in.pressed, in.enabled,
                                   in.windowActive, in.increasedContrast}
                    .fillOpacity();
  }
  look.fill = withAlpha(fillColor, fillAlpha);

  const bool outlined = in.selected || in.emphasis != ControlEmphasis::quiet;
  look.outlineOpacity = in.enabled && in.increasedContrast && outlined ? 0.38 : 0;
  // An explicit focusRing replaces the keyboard focus, but even a true one gives no ring on a
  // control that is not live.
  look.focusRing = in.focusRing.value_or(in.hasFocus) && active;
  return look;
}

namespace {

QColor mixed(const QColor& from, const QColor& to, double amount) {
  const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                          mix(from.alphaF(), to.alphaF()));
}

} // namespace

SurfaceLook blendedLook(const SurfaceLook& rest, const SurfaceLook& hovered, double progress) {
  if (progress <= 0) return rest;
  if (progress >= 1) return hovered;
  // Starting from the hovered look means that the plate, outline and ring switch over at once, as
  // soon as progress is above 0.
  SurfaceLook look = hovered;
  // A fill that was not there takes its colour from the hovered look, so
  // only its strength grows.
  const QColor restFill = rest.fill.alpha() == 0 ? withAlpha(hovered.fill, 0) : rest.fill;
  // For example, from no fill to a red one of 0.065, half way gives the same red at about 0.033
  // instead of a darkened red.
  look.fill = mixed(restFill, hovered.fill, progress);
  look.label = mixed(rest.label, hovered.label, progress);
  return look;
}

QColor separatorColor(Appearance appearance) {
  return appearance == Appearance::dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
}

WorkingSurfaceMargins workingSurfaceMargins(bool sidebarVisible) {
  return {sidebarVisible ? 0 : 12, 12, 12, 0};
}

} // namespace velmora

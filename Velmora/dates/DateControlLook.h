/*
 * Maps each role in the date pop-ups, such as text, accent or separator, to a fixed colour for the
 * given appearance. A fourth number is the alpha from 0 to 255, so 217 is about 85 percent opaque,
 * and colours without one are fully opaque.
 */
#pragma once
// The colours the date pop-ups draw with, in the control look's light and
// dark appearance.

#include "Velmora/controls/look/ControlPalette.h"

#include <QColor>

namespace velmora::DateControlLook {

inline QColor label(Appearance a) {
  return a == Appearance::dark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);
}
inline QColor secondaryLabel(Appearance a) {
  return a == Appearance::dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
}
inline QColor tertiaryLabel(Appearance a) {
  return a == Appearance::dark ? QColor(235, 235, 245, 77) : QColor(60, 60, 67, 77);
}
inline QColor textBackground(Appearance a) {
  return a == Appearance::dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}
inline QColor accent(Appearance a) {
  return a == Appearance::dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}
// Follows accent() in both appearances; only the alpha is replaced, by one half.
inline QColor focusRing(Appearance a) {
  QColor c = accent(a);
  c.setAlphaF(0.5f);
  return c;
}
inline QColor orange(Appearance a) {
  return a == Appearance::dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}
inline QColor separator(Appearance a) {
  return a == Appearance::dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
}

} // namespace velmora::DateControlLook

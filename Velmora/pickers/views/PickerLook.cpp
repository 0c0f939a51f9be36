/*
 * Derives the label inks from white or black by appearance: the primary ink scales its alpha by
 * 0.85, while the secondary and tertiary inks replace that alpha with their own.
 */
#include "Velmora/pickers/views/PickerLook.h"

namespace velmora {

QColor PickerLook::label(double alpha) const {
  QColor ink = appearance == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  ink.setAlphaF(static_cast<float>(alpha * 0.85));
  return ink;
}

QColor PickerLook::secondaryLabel() const {
  QColor ink = label();
  ink.setAlphaF(appearance == Appearance::dark ? 0.55f : 0.5f);
  return ink;
}

QColor PickerLook::tertiaryLabel() const {
  QColor ink = label();
  ink.setAlphaF(appearance == Appearance::dark ? 0.25f : 0.26f);
  return ink;
}

} // namespace velmora

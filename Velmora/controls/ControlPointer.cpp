/*
 * Gives a widget the arrow as its own cursor, replacing one set earlier.
 */
#include "Velmora/controls/ControlPointer.h"

#include <QWidget>

namespace velmora {

void applyControlPointer(QWidget* control) {
  control->setCursor(Qt::ArrowCursor);
}

} // namespace velmora

/*
 * Gives a widget a background colour through its palette, keeping its other palette roles.
 */
#include "Velmora/controls/ShellLook.h"

#include <QPalette>
#include <QWidget>

namespace velmora {

void fillBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  // A child widget otherwise leaves its background to its parent.
  widget->setAutoFillBackground(true);
}

} // namespace velmora

#pragma once
// Small helpers that give the shell's widgets their palette colours.

#include "Velmora/controls/look/ControlPalette.h"

class QWidget;

namespace velmora {

// Paints the widget's background with the colour (no style sheet, so child
// widgets keep their own look).
void fillBackground(QWidget* widget, const QColor& color);

} // namespace velmora

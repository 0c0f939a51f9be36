#pragma once
// The symbols of the canvas's buttons, from the symbol catalogue.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class CanvasGlyph { minus, plus, fit, document, link, scissors, magnifier };

QIcon canvasGlyph(CanvasGlyph glyph, const QColor& color);

} // namespace velmora

#pragma once
// The small line drawings of the canvas's buttons.

#include <QColor>
#include <QIcon>

namespace velmora {

enum class CanvasGlyph { minus, plus, fit, document, link, scissors, magnifier };

QIcon canvasGlyph(CanvasGlyph glyph, const QColor& color);

} // namespace velmora

#pragma once
// The one check-box drawing: a rounded square (radius 3.5) filling the given
// rectangle, filled with the label colour and a checkmark when checked
// (fainter in an inactive window, faintest when disabled), outlined when not
// (stronger with increased contrast, faint when disabled; the window's
// activity does not change it). The checkmark is a painted path in the text
// background colour, or the tertiary label colour when disabled. Used by the
// editor's to-do buttons, task rows and the canvas card previews.

#include "Velmora/controls/look/ControlPalette.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace velmora::ChecklistGlyph {

struct Look {
  bool checked = false;
  bool enabled = true;
  bool active = true;
  bool increasedContrast = false;
  Appearance appearance = Appearance::light;
};

void draw(QPainter& painter, const QRectF& rect, const Look& look);

// The box and the checkmark's stroke, for drawing and for tests.
QPainterPath boxPath(const QRectF& rect);
QPainterPath checkmarkPath(const QRectF& rect);

} // namespace velmora::ChecklistGlyph

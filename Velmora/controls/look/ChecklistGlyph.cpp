/*
 * Draws a check box from two paths laid out in the caller's rectangle: draw fills or outlines the
 * one from boxPath, and strokes the one from checkmarkPath over the fill when the box is checked.
 */
#include "Velmora/controls/look/ChecklistGlyph.h"

#include "Velmora/controls/look/ControlSurface.h"

#include <QPainter>

namespace velmora::ChecklistGlyph {

namespace {

constexpr double kRadius = 3.5;
constexpr double kCheckInset = 2.5;

QColor labelAt(Appearance appearance, double alpha) {
  QColor colour = primaryLabelColor(appearance);
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

} // namespace

QPainterPath boxPath(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kRadius, kRadius);
  return path;
}

QPainterPath checkmarkPath(const QRectF& rect) {
  // The checkmark's three points within the box inset by 2.5.
  const QRectF inner = rect.adjusted(kCheckInset, kCheckInset, -kCheckInset, -kCheckInset);
  // Maps fractions of the inset box to points. In a 15 by 15 box at the origin the inner side is
  // 10, so the stroke runs from (3.9, 7.7) through (6.5, 10.3) to (11.1, 4.7).
  const auto at = [&](double x, double y) {
    return QPointF(inner.left() + x * inner.width(), inner.top() + y * inner.height());
  };
  QPainterPath path(at(0.14, 0.52));
  path.lineTo(at(0.40, 0.78));
  path.lineTo(at(0.86, 0.22));
  return path;
}

void draw(QPainter& painter, const QRectF& rect, const Look& look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath box = boxPath(rect);
  if (look.checked) {
    const double fill = !look.enabled ? 0.12 : look.active ? 0.86 : 0.5;
    painter.fillPath(box, labelAt(look.appearance, fill));
    const QColor ink = look.enabled ? textBackgroundColor(look.appearance) : labelAt(look.appearance, 0.26);
    // As heavy as a 10-point semibold symbol in a 15-point box.
    QPen pen(ink, rect.width() * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(checkmarkPath(rect), pen);
  } else {
    // Being disabled wins over increased contrast.
    const double stroke = !look.enabled ? 0.18 : look.increasedContrast ? 0.7 : 0.38;
    // The stroke is centred on the edge, so 0.6 of it falls outside the rectangle and needs room
    // there.
    painter.strokePath(box, QPen(labelAt(look.appearance, stroke), 1.2));
  }
  painter.restore();
}

} // namespace velmora::ChecklistGlyph

#include "Velmora/canvas/views/CanvasGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velmora {

QIcon canvasGlyph(CanvasGlyph glyph, const QColor& color) {
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(4, 4); // drawn on a 16-point grid
  painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  switch (glyph) {
  case CanvasGlyph::minus: painter.drawLine(QPointF(3, 8), QPointF(13, 8)); break;
  case CanvasGlyph::plus:
    painter.drawLine(QPointF(3, 8), QPointF(13, 8));
    painter.drawLine(QPointF(8, 3), QPointF(8, 13));
    break;
  case CanvasGlyph::fit:
    painter.drawLine(QPointF(3, 3), QPointF(7, 7));
    painter.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(3, 3), QPointF(6.5, 3)}));
    painter.drawLine(QPointF(13, 13), QPointF(9, 9));
    painter.drawPolyline(QPolygonF({QPointF(13, 9.5), QPointF(13, 13), QPointF(9.5, 13)}));
    break;
  case CanvasGlyph::document:
    painter.drawRoundedRect(QRectF(3.5, 2, 9, 12), 1.5, 1.5);
    painter.drawLine(QPointF(6, 6), QPointF(10, 6));
    painter.drawLine(QPointF(6, 9), QPointF(10, 9));
    break;
  case CanvasGlyph::link:
    painter.drawRoundedRect(QRectF(1.5, 5.5, 8, 5), 2.5, 2.5);
    painter.drawRoundedRect(QRectF(6.5, 5.5, 8, 5), 2.5, 2.5);
    break;
  case CanvasGlyph::scissors:
    painter.drawEllipse(QPointF(4.5, 11.5), 2, 2);
    painter.drawEllipse(QPointF(11.5, 11.5), 2, 2);
    painter.drawLine(QPointF(5.8, 10), QPointF(12, 2.5));
    painter.drawLine(QPointF(10.2, 10), QPointF(4, 2.5));
    break;
  case CanvasGlyph::magnifier:
    painter.drawEllipse(QPointF(7, 7), 4, 4);
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    break;
  }
  painter.end();
  return QIcon(pixmap);
}

} // namespace velmora

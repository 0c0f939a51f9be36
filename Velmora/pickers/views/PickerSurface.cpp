/*
 * Paints the rounded panel behind a picker and hands its look down to the rows inside. setLook
 * reaches the rows that exist when it runs, so a row added later needs its look set separately.
 */
#include "Velmora/pickers/views/PickerSurface.h"

#include "Velmora/pickers/views/PickerRow.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

PickerSurface::PickerSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void PickerSurface::setLook(const PickerLook& look) {
  look_ = look;
  for (PickerRow* row : findChildren<PickerRow*>()) row->setLook(look);
  update();
}

void PickerSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(shape, look_.surface());
  QColor stroke = look_.label();
  stroke.setAlphaF(look_.increasedContrast ? 0.35f : 0.10f);
  painter.setPen(QPen(stroke, 0.7));
  // The half-point inset with a radius of 15.5 keeps the hairline concentric with the 16-point
  // corners.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
}

} // namespace velmora

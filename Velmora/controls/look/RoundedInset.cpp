/*
 * Paints a rounded rectangle in the inset colour, over a plain fill of the surrounding colour when
 * one was given.
 */
#include "Velmora/controls/look/RoundedInset.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

RoundedInset::RoundedInset(Appearance appearance, qreal radius, std::optional<PaletteColor> around, QWidget* parent)
    : QWidget(parent), appearance_(appearance), radius_(radius), around_(around) {
  // The attribute promises Qt that each paint covers the whole widget; the fillRect() in
  // paintEvent() keeps that promise at the corners, so the two must stay together.
  if (around_) setAttribute(Qt::WA_OpaquePaintEvent);
}

void RoundedInset::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (around_) painter.fillRect(rect(), paletteColor(*around_, appearance_));
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.fillPath(shape, paletteColor(PaletteColor::inset, appearance_));
}

} // namespace velmora

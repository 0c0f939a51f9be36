/*
 * Paints the page background as a rounded rectangle that fills the widget's contents rectangle.
 * The sidebar state picks the contents margins, and those alone decide where the shape lies; the
 * setters store their state and ask for a repaint.
 */
#include "Velmora/shell/WorkingSurface.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

WorkingSurface::WorkingSurface(PaletteColor color, Appearance appearance, QWidget* parent)
    : QWidget(parent), color_(paletteColor(color, appearance)), appearance_(appearance) {
  // sidebarVisible_ already starts true, so it is the comparison of margins that lets this first
  // call apply them.
  setSidebarVisible(true);
}

void WorkingSurface::setSidebarVisible(bool visible) {
  const WorkingSurfaceMargins margins = workingSurfaceMargins(visible);
  const QMargins wanted(margins.leading, margins.top, margins.trailing, margins.bottom);
  // Asked after every publication: the page is drawn again only when it moved.
  if (visible == sidebarVisible_ && contentsMargins() == wanted) return;
  sidebarVisible_ = visible;
  setContentsMargins(wanted);
  update();
}

void WorkingSurface::setIncreasedContrast(bool on) {
  increasedContrast_ = on;
  update();
}

QRect WorkingSurface::surfaceRect() const {
  return contentsRect();
}

void WorkingSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(surfaceRect()), 18, 18);
  painter.fillPath(shape, color_);
  if (increasedContrast_) {
    QColor outline = primaryLabelColor(appearance_);
    outline.setAlphaF(0.3F);
    painter.setPen(QPen(outline, 1));
    // The pen is centred on its path, so half a pixel inwards keeps the line inside the fill: a
    // left edge at 10 is stroked from 10 to 11.
    painter.drawRoundedRect(QRectF(surfaceRect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
  }
}

} // namespace velmora

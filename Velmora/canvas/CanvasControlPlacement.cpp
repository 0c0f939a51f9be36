/*
 * Places screen-sized controls near canvas content by clamping the wanted position to the view's
 * margins.
 */
#include "Velmora/canvas/CanvasControlPlacement.h"

#include <algorithm>

namespace velmora::CanvasControlPlacement {

QRectF toolbarFrame(const QRectF& card, QSizeF controls, QSizeF canvas) {
  const double w = controls.width();
  const double h = controls.height();
  // The card's right edge decides unless the canvas edge comes first: with w 200 and a canvas 1000
  // wide, a card ending at 500 gives 300, one ending at 1200 gives 792.
  const double x = std::min(std::max(canvas.width() - w - 8, 8.0), std::max(card.right() - w, 8.0));
  const double y = std::min(std::max(canvas.height() - h - 8, 8.0), std::max(card.top() - h - 6, 8.0));
  return QRectF(x, y, w, h);
}

std::optional<QPointF> connectionButtonCentre(QPointF anchor, QSizeF canvas) {
  if (anchor.x() < 0 || anchor.x() > canvas.width() || anchor.y() < 0 || anchor.y() > canvas.height())
    return std::nullopt;
  return QPointF(std::min(std::max(anchor.x(), 26.0), canvas.width() - 26),
                 std::min(std::max(anchor.y() - 32, 26.0), canvas.height() - 70));
}

} // namespace velmora::CanvasControlPlacement

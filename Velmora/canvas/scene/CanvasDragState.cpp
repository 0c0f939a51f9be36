/*
 * Turns a press point and a current pointer point into one card's movement in canvas points,
 * keeping the first accepted origin and grab point until cancel() or reset() drops them.
 */
#include "Velmora/canvas/scene/CanvasDragState.h"

#include "Velmora/canvas/scene/CanvasCamera.h"

#include <cmath>

namespace velmora {

bool CanvasDragState::update(const Card& card, QPointF start, QPointF location, const CanvasViewport& viewport,
                             QSizeF view) {
  if (cancelled_) return false;
  for (double value : {start.x(), start.y(), location.x(), location.y(), viewport.x, viewport.y, viewport.zoom})
    if (!std::isfinite(value)) return false;
  if (viewport.zoom <= 0) return false;
  // The fresh value counts only while nothing is moving; later updates keep the stored origin and
  // grab point. A grab at canvas x 100 with the pointer now at 130 gives a translation of 30.
  Movement next = movement_.value_or(
      Movement{card.ref, QPointF(card.x, card.y), CanvasCamera::canvasPoint(viewport, view, start), QPointF()});
  if (next.ref != card.ref) return false;
  next.translation = CanvasCamera::canvasPoint(viewport, view, location) - next.pointerOrigin;
  if (movement_ == next) return false;
  movement_ = next;
  return true;
}

void CanvasDragState::cancel() {
  movement_.reset();
  cancelled_ = true;
}

void CanvasDragState::reset() {
  movement_.reset();
  cancelled_ = false;
}

QPointF CanvasDragState::translation(const ContentRef& ref) const {
  return movement_ && movement_->ref == ref ? movement_->translation : QPointF();
}

} // namespace velmora

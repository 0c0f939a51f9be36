/*
 * Turns raw pointer, wheel and key events into clicks, pans, zooms and mode switches. A press sets
 * the drag point, moves measure from it and shift it once panning starts, and release reads the
 * outcome before clearing both fields.
 */
#include "Velmora/canvas/CanvasPointerInput.h"

#include <QLineF>

#include <cmath>

namespace velmora {

void CanvasPointerInput::press(QPointF point) {
  dragPoint_ = point;
  didDrag_ = false;
}

std::optional<QPointF> CanvasPointerInput::move(QPointF point) {
  if (!dragPoint_) {
    // A drag that began without a press pans from its second event on.
    dragPoint_ = point;
    return std::nullopt;
  }
  const QPointF delta = point - *dragPoint_;
  // The threshold is measured from the press point, so it is not moved.
  if (!didDrag_ && QLineF(QPointF(), delta).length() < kDragThreshold) return std::nullopt;
  dragPoint_ = point;
  // Reached only while already dragging, as a first pan has to pass the threshold; a still pointer
  // pans nothing, and the press stays a drag.
  if (delta.isNull()) return std::nullopt;
  didDrag_ = true;
  return delta;
}

bool CanvasPointerInput::release() {
  const bool click = dragPoint_.has_value() && !didDrag_;
  dragPoint_.reset();
  didDrag_ = false;
  return click;
}

CanvasPointerInput::WheelIntent CanvasPointerInput::wheel(QPointF pixelDelta, QPointF angleDelta, bool zoomModifier) {
  const QPointF delta = !pixelDelta.isNull() ? pixelDelta : angleDelta / 120.0 * kLineStep;
  if (!std::isfinite(delta.x()) || !std::isfinite(delta.y())) return std::monostate{};
  if (zoomModifier) {
    if (delta.y() == 0) return std::monostate{};
    // The exponential makes opposite turns cancel: 18 points give about 1.197, -18 about 0.835,
    // and their product is 1.
    return Zoom{std::exp(delta.y() * 0.01)};
  }
  if (delta.isNull()) return std::monostate{};
  return Pan{delta};
}

bool CanvasKeyboardMode::pointerPressed() {
  if (!on_) return false;
  on_ = false;
  return true;
}

bool CanvasKeyboardMode::keyPressed(bool controlOrMeta) {
  // False when the mode is already on, because the result reports a switch, not the state.
  if (controlOrMeta || on_) return false;
  on_ = true;
  return true;
}

} // namespace velmora

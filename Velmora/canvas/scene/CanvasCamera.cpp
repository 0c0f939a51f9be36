/*
 * Computes the viewports that panning, zooming and fitting lead to, and converts points between
 * view and canvas. Nothing is stored: each function returns a value for the caller to keep or
 * drop. Panning and both zooms pass their result through moved, and when that gives nothing they
 * return the current viewport. The offsets x and y are in view units from the view's centre, so a
 * zoom has to rescale them too.
 */
#include "Velmora/canvas/scene/CanvasCamera.h"

#include <algorithm>
#include <cmath>

namespace velmora::CanvasCamera {

namespace {

double clampedZoom(double zoom) {
  return std::clamp(zoom, CanvasViewport::kMinimumZoom, CanvasViewport::kMaximumZoom);
}

bool finite(const CanvasViewport& v) {
  return std::isfinite(v.zoom) && std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

std::optional<CanvasViewport> moved(const CanvasViewport& current, const CanvasViewport& target) {
  // Tested before the clamp, which would turn an infinite zoom into the limit and let it pass as
  // valid.
  if (!finite(target)) return std::nullopt;
  const CanvasViewport next{clampedZoom(target.zoom), target.x, target.y};
  if (next == current) return std::nullopt;
  return next;
}

CanvasViewport magnified(const CanvasViewport& current, double factor, QPointF anchor) {
  if (!std::isfinite(factor) || factor <= 0 || !std::isfinite(anchor.x()) || !std::isfinite(anchor.y())) return current;
  const double zoom = clampedZoom(factor * current.zoom);
  // Taken from the clamped zoom, so at a limit the ratio is 1 and the offset stays put. From zoom
  // 1 and x 20, factor 2 at anchor 100 gives x = 100 - 80 * 2 = -60; canvas x 80 is under the
  // anchor before and after.
  const double ratio = zoom / std::max(current.zoom, CanvasViewport::kMinimumZoom);
  const double dx = anchor.x() - current.x;
  const double dy = anchor.y() - current.y;
  return moved(current, {zoom, anchor.x() - dx * ratio, anchor.y() - dy * ratio}).value_or(current);
}

CanvasViewport panned(const CanvasViewport& current, QPointF delta) {
  return moved(current, {current.zoom, current.x + delta.x(), current.y + delta.y()}).value_or(current);
}

CanvasViewport zoomedAboutCentre(const CanvasViewport& current, double target) {
  const double zoom = clampedZoom(target);
  const double ratio = zoom / std::max(current.zoom, CanvasViewport::kMinimumZoom);
  return moved(current, {zoom, current.x * ratio, current.y * ratio}).value_or(current);
}

CanvasViewport fitting(const QRectF& bounds, QSizeF view) {
  if (bounds.isNull() || view.width() <= 0 || view.height() <= 0) return {};
  // The inner limits of 1 keep a view smaller than the margins from giving a zero or negative
  // zoom, and a rectangle without width from dividing by zero.
  const double zoomW = std::max(view.width() - 80, 1.0) / std::max(bounds.width(), 1.0);
  const double zoomH = std::max(view.height() - 110, 1.0) / std::max(bounds.height(), 1.0);
  const double zoom = std::clamp(std::min(zoomW, zoomH), CanvasViewport::kMinimumZoom, 1.0);
  const QPointF centre = bounds.center();
  // Bounds of 2000 × 500 from the origin in a 1080 × 610 view give zoom 0.5, x -500 and y -135.
  return {zoom, -centre.x() * zoom, -10 - centre.y() * zoom};
}

int zoomPercent(double zoom) {
  const double percent = zoom * 100;
  return std::isfinite(percent) ? static_cast<int>(std::lround(percent)) : 100;
}

QString zoomLabel(double zoom) {
  return QString::number(zoomPercent(zoom)) + QLatin1Char('%');
}

QPointF canvasPoint(const CanvasViewport& viewport, QSizeF view, QPointF point) {
  // The inverse of viewPoint; the viewport's zoom must not be zero.
  return {(point.x() - view.width() / 2 - viewport.x) / viewport.zoom,
          (point.y() - view.height() / 2 - viewport.y) / viewport.zoom};
}

QPointF viewPoint(const CanvasViewport& viewport, QSizeF view, QPointF point) {
  return {view.width() / 2 + viewport.x + point.x() * viewport.zoom,
          view.height() / 2 + viewport.y + point.y() * viewport.zoom};
}

QPointF centred(QSizeF view, QPointF point) {
  return {point.x() - view.width() / 2, point.y() - view.height() / 2};
}

} // namespace velmora::CanvasCamera

#include "Velmora/canvas/CanvasConnectionEdge.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

QPointF bezierPoint(const std::array<QPointF, 4>& c, double t) {
  const double u = 1 - t;
  return u * u * u * c[0] + 3 * u * u * t * c[1] + 3 * u * t * t * c[2] + t * t * t * c[3];
}

double squaredDistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double length = QPointF::dotProduct(ab, ab);
  const double t = length > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length, 0.0, 1.0) : 0.0;
  const QPointF nearest = a + t * ab;
  const QPointF d = p - nearest;
  return QPointF::dotProduct(d, d);
}

} // namespace

// Below the smallest zoom a camera takes, the tolerance stops growing.
double connectionHitWidth(double zoom) {
  return 14 / std::max(zoom, 0.15);
}

std::array<QPointF, 4> CanvasConnectionEdge::curve() const {
  const double mx = (start.x() + end.x()) * 0.5;
  return {start, QPointF(mx, start.y()), QPointF(mx, end.y()), end};
}

QRectF CanvasConnectionEdge::bounds() const {
  // The control points lie within the ends' box, so the curve does too.
  return QRectF(start, end).normalized();
}

bool CanvasConnectionEdge::contains(QPointF point, double zoom) const {
  const double half = connectionHitWidth(zoom) / 2;
  if (!bounds().adjusted(-half, -half, half, half).contains(point)) return false;
  // Flattened finely enough that the chords stay well within a point of the
  // curve at any drawn length.
  const std::array<QPointF, 4> c = curve();
  const double span = QLineF(c[0], c[1]).length() + QLineF(c[1], c[2]).length() + QLineF(c[2], c[3]).length();
  const int steps = std::clamp(static_cast<int>(span / 4), 8, 512);
  QPointF previous = c[0];
  const double limit = half * half;
  for (int i = 1; i <= steps; ++i) {
    const QPointF next = bezierPoint(c, static_cast<double>(i) / steps);
    if (squaredDistanceToSegment(point, previous, next) <= limit) return true;
    previous = next;
  }
  return false;
}

CanvasConnectionEdge CanvasConnectionEdge::shifted(const ContentRef& moving, QPointF translation) const {
  CanvasConnectionEdge edge = *this;
  if (connection.a == moving) edge.start += translation;
  if (connection.b == moving) edge.end += translation;
  return edge;
}

} // namespace velmora

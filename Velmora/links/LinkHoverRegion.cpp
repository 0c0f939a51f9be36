#include "Velmora/links/LinkHoverRegion.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace hover_region {

double cross(QPointF o, QPointF a, QPointF b) {
  return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

// Inclusive on the edges, like the rectangle tests.
bool inside(const QRectF& r, QPointF p) {
  return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

} // namespace hover_region

bool LinkHoverRegion::contains(QPointF point) const {
  using namespace hover_region;
  if (inside(panel, point)) return true;
  for (const QRectF& link : links)
    if (inside(link, point)) return true;

  const QRectF a = anchor.adjusted(-3, -2, 3, 2);
  const QRectF p = panel.adjusted(-3, -2, 3, 2);
  std::array<QPointF, 8> points{QPointF(a.left(), a.top()),     QPointF(a.right(), a.top()),
                                QPointF(a.right(), a.bottom()), QPointF(a.left(), a.bottom()),
                                QPointF(p.left(), p.top()),     QPointF(p.right(), p.top()),
                                QPointF(p.right(), p.bottom()), QPointF(p.left(), p.bottom())};
  std::stable_sort(points.begin(), points.end(),
                   [](QPointF l, QPointF r) { return l.x() < r.x() || (l.x() == r.x() && l.y() < r.y()); });

  // Monotone chain; collinear points are dropped.
  std::array<QPointF, 16> hull{};
  int size = 0;
  for (const QPointF& q : points) {
    while (size >= 2 && cross(hull[size - 2], hull[size - 1], q) <= 0) --size;
    hull[size++] = q;
  }
  const int lowerEnd = size + 1;
  for (auto it = points.rbegin() + 1; it != points.rend(); ++it) {
    while (size >= lowerEnd && cross(hull[size - 2], hull[size - 1], *it) <= 0) --size;
    hull[size++] = *it;
  }
  --size; // the last point repeats the first
  if (size < 3) return false;

  // A convex polygon in one winding order holds the point when the point is
  // on the same side of (or on) every edge.
  for (int i = 0; i < size; ++i) {
    if (cross(hull[i], hull[(i + 1) % size], point) < 0) return false;
  }
  return true;
}

} // namespace velmora

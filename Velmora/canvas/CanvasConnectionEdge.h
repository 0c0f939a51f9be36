#pragma once
// One connection drawn on a canvas: a curve between the centres of its two
// cards, leaving and entering them horizontally and bending in the middle.
// The hit test is a stroke 14 screen points wide with round ends, that is,
// every point within 7 screen points of the curve.

#include "core/model/Connection.h"

#include <QPointF>
#include <QRectF>

#include <array>

namespace velmora {

struct CanvasConnectionEdge {
  Connection connection;
  // Canvas points of the cards of ends a and b.
  QPointF start;
  QPointF end;

  // Start, first control, second control, end of the cubic curve.
  std::array<QPointF, 4> curve() const;
  QRectF bounds() const;
  // Whether the canvas point lies on the line at this zoom: within
  // 7 / max(zoom, 0.15) canvas points of the curve.
  bool contains(QPointF point, double zoom) const;
  // Shifted ends: a moving card's translation added to its end(s).
  CanvasConnectionEdge shifted(const ContentRef& moving, QPointF translation) const;

  friend bool operator==(const CanvasConnectionEdge&, const CanvasConnectionEdge&) = default;
};

// The hit tolerance of a line, in canvas points, at a zoom.
double connectionHitWidth(double zoom);

} // namespace velmora

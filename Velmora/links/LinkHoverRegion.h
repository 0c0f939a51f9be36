#pragma once
// The area that keeps a hover link popover open: the link's rectangles, the
// panel, and the bridge between the link and the panel (the convex hull of
// both grown by 3 points sideways and 2 points up and down), so the pointer
// may travel diagonally from the link onto the panel. Screen coordinates.

#include <QPointF>
#include <QRectF>

#include <vector>

namespace velmora {

struct LinkHoverRegion {
  std::vector<QRectF> links; // one per line the link covers; one for a chip
  QRectF anchor;             // what the panel is placed against
  QRectF panel;              // the panel's frame

  // The rectangle tests come first; the hull is built only for points
  // outside the panel and the link.
  bool contains(QPointF point) const;
};

} // namespace velmora

#pragma once
// Where controls that keep their screen size sit beside canvas content:
// a selected card's toolbar, and the button of a selected connection line.
// All in view points.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace velmora::CanvasControlPlacement {

// Right-aligned with the card, 6 points above it, kept 8 points inside the
// canvas.
QRectF toolbarFrame(const QRectF& card, QSizeF controls, QSizeF canvas);
// The centre of a connection's button: 32 points above its anchor, kept 26
// points from the sides and top and 70 from the bottom; none while the
// anchor is off screen.
std::optional<QPointF> connectionButtonCentre(QPointF anchor, QSizeF canvas);

} // namespace velmora::CanvasControlPlacement

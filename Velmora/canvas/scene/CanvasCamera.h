#pragma once
// How a canvas camera moves: pure rules over a viewport. A view point
// (vx, vy) of a W × H view is the canvas point ((vx − W/2 − x)/zoom,
// (vy − H/2 − y)/zoom); anchors of a zoom are view points measured from the
// view's centre. Every rule keeps the zoom within 0.15 to 2 and refuses
// non-finite input, so a camera never holds a value that could not be saved
// or mapped back.

#include "Velmora/store/StoreValues.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace velmora::CanvasCamera {

// The viewport a move to `target` leaves, or nothing when the move changes
// nothing: non-finite targets are ignored, the zoom is clamped.
std::optional<CanvasViewport> moved(const CanvasViewport& current, const CanvasViewport& target);
// Zoom by a factor keeping the anchor fixed on screen; a factor that is not
// positive and finite changes nothing (the current viewport comes back).
CanvasViewport magnified(const CanvasViewport& current, double factor, QPointF anchor);
CanvasViewport panned(const CanvasViewport& current, QPointF delta);
// Zoom to a target about the view's centre (the zoom bar's buttons).
CanvasViewport zoomedAboutCentre(const CanvasViewport& current, double target);
// The viewport showing the rectangle inside the view, never beyond 100 %,
// the cards 10 points above the centre; (1, 0, 0) for a null rectangle or an
// empty view.
CanvasViewport fitting(const QRectF& bounds, QSizeF view);
// The zoom as a whole percentage ("83%").
QString zoomLabel(double zoom);
int zoomPercent(double zoom);

QPointF canvasPoint(const CanvasViewport& viewport, QSizeF view, QPointF viewPoint);
QPointF viewPoint(const CanvasViewport& viewport, QSizeF view, QPointF canvasPoint);
// A view point measured from the view's centre.
QPointF centred(QSizeF view, QPointF viewPoint);

} // namespace velmora::CanvasCamera

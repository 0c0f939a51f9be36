#pragma once
// What the canvas's painting, input, controls and menus share: the ink its
// lines and dividers are drawn in, and the camera's transform from canvas
// points to view points.

#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/store/StoreValues.h"

#include <QColor>
#include <QSizeF>
#include <QTransform>

namespace velmora {

inline QColor canvasInk(Appearance appearance, double alpha) {
  QColor ink = primaryLabelColor(appearance);
  ink.setAlphaF(static_cast<float>(alpha));
  return ink;
}

// The camera's view of the canvas: canvas points to view points.
inline QTransform cameraTransform(const CanvasViewport& viewport, QSizeF view) {
  return QTransform(viewport.zoom, 0, 0, viewport.zoom, view.width() / 2 + viewport.x, view.height() / 2 + viewport.y);
}

} // namespace velmora

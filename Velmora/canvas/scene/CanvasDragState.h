#pragma once
// The live drag of one card on a canvas. While a card is dragged nothing in
// the library changes: the card and the ends of its lines are drawn shifted
// by the movement's translation, and the library changes once, when the drag
// ends. Points arrive in view coordinates and are mapped through the
// viewport of their moment, so the grab point stays under the pointer even
// when the camera pans or zooms during the drag.
//
// idle (no movement) → dragging (first accepted update) → idle (the drag is
// finished or cancelled). After cancel() updates are ignored until the mark
// is cleared (the gesture's end, the canvas going away, a new press).

#include "Velmora/store/StoreValues.h"
#include "core/model/Card.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace velmora {

class CanvasDragState {
public:
  struct Movement {
    ContentRef ref;
    // The card's displayed centre when the drag began.
    QPointF origin;
    // The pointer's canvas point when the drag began.
    QPointF pointerOrigin;
    // The pointer's offset from pointerOrigin, in canvas points.
    QPointF translation;

    friend bool operator==(const Movement&, const Movement&) = default;
  };

  // `card` as displayed. True when the movement changed. Ignored while
  // cancelled, for non-finite points or viewports, a zoom of 0 or less, and
  // for any card but the one already moving.
  bool update(const Card& card, QPointF start, QPointF location, const CanvasViewport& viewport, QSizeF view);
  // Puts the card back; the rest of the gesture is ignored.
  void cancel();
  void clearCancelled() { cancelled_ = false; }
  // cancel() then clearCancelled(): back to idle whatever the state.
  void reset();

  const std::optional<Movement>& movement() const { return movement_; }
  bool cancelled() const { return cancelled_; }
  // The live offset of a card: the translation while it is the one moving.
  QPointF translation(const ContentRef& ref) const;

private:
  std::optional<Movement> movement_;
  bool cancelled_ = false;
};

} // namespace velmora

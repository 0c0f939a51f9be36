#pragma once
// The empty canvas's pointer and wheel handling as a plain state machine fed
// by the widget's events. A left press that moves less than 3 points before
// its release is a click; from 3 points on it pans, the first pan carrying
// the whole movement since the press. Other buttons never press (the right
// button opens the menu). A wheel pans, or zooms about the pointer with Ctrl
// held: precise deltas count in points, wheel notches (120 units) as 18.

#include <QPointF>

#include <optional>
#include <variant>

namespace velmora {

class CanvasPointerInput {
public:
  static constexpr double kDragThreshold = 3;
  static constexpr double kLineStep = 18;

  struct Pan {
    QPointF delta;
  };
  struct Zoom {
    double factor = 1;
  };
  using WheelIntent = std::variant<std::monostate, Pan, Zoom>;

  void press(QPointF point);
  // The pan the move makes, if any.
  std::optional<QPointF> move(QPointF point);
  // True when the press ended as a click.
  bool release();
  bool pressed() const { return dragPoint_.has_value(); }
  bool dragging() const { return didDrag_; }

  // `pixelDelta` when the device reports one, else `angleDelta` in eighths of
  // a degree.
  static WheelIntent wheel(QPointF pixelDelta, QPointF angleDelta, bool zoomModifier);

private:
  std::optional<QPointF> dragPoint_;
  bool didDrag_ = false;
};

// Whether the canvas is being worked from the keyboard: any pointer press
// turns it off, a key without Ctrl or Meta turns it on. True on a switch.
class CanvasKeyboardMode {
public:
  bool pointerPressed();
  bool keyPressed(bool controlOrMeta);
  bool on() const { return on_; }

private:
  bool on_ = false;
};

} // namespace velmora

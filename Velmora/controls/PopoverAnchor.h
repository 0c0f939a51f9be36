#pragma once
// Keeps a pop-up that lives inside its window beside what it was opened for,
// placed from the size it ends up with. Whenever its content asks for
// another size (results arriving, a message appearing, a page of its own
// opening), the pop-up is measured again, width first and then the height
// its content needs at that width, and placed again by PopupPlacement; so
// is it when it or the window resizes. It keeps its side while it fits
// there and turns to the other side only when it no longer does. Too tall
// for either side, it takes the room of the larger one (its content
// scrolls), and stands over its anchor only when its content can't be made
// that short. It never leaves the window's content area. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora {

class PopoverAnchor final : public QObject {
  Q_OBJECT
public:
  // `panel` is (made) a child of `anchor`'s window; `anchorRect` is in
  // `anchor`'s coordinates (its whole rectangle when none). The anchor
  // belongs to the panel and goes with it.
  PopoverAnchor(QWidget& panel, QWidget& anchor, std::optional<QRect> anchorRect, int gap);

  // The left edge wanted for a pop-up `width` wide beside `anchor` (window
  // coordinates); by default centred on the anchor.
  std::function<int(const QRect& anchor, int width)> wantedX;

  void place();
  // The size the panel's content asks for, no wider than `room`.
  static QSize wantedSize(const QWidget& panel, const QRect& room);

  std::optional<bool> standsAbove() const { return above_; }
  // The anchor in the window's coordinates.
  QRect anchorRect() const { return anchor_; }
  QRect area() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QWidget> panel_;
  QPointer<QWidget> window_;
  QRect anchor_;
  int gap_;
  std::optional<bool> above_;
  bool placing_ = false;
};

} // namespace velmora

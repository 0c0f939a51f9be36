/*
 * Sizes and places a panel inside a window, beside a rectangle that is mapped once, at
 * construction. An event filter on the panel and the window calls place(), which measures with
 * wantedSize(), has PopupPlacement choose the side and the frame, and keeps the side in above_ for
 * the next call. The constructor itself doesn't place the panel.
 */
#include "Velmora/controls/PopoverAnchor.h"

#include "Velmora/controls/look/PopupPlacement.h"

#include <QEvent>
#include <QLayout>

#include <algorithm>

namespace velmora {

PopoverAnchor::PopoverAnchor(QWidget& panel, QWidget& anchor, std::optional<QRect> anchorRect, int gap)
    : QObject(&panel), panel_(&panel), window_(anchor.window()), gap_(gap) {
  const QRect local = anchorRect.value_or(anchor.rect());
  anchor_ = QRect(anchor.mapTo(window_, local.topLeft()), local.size());
  if (panel.parentWidget() != window_) panel.setParent(window_);
  wantedX = [](const QRect& at, int width) { return at.center().x() - width / 2; };
  panel.installEventFilter(this);
  window_->installEventFilter(this);
}

QRect PopoverAnchor::area() const {
  if (!window_) return {};
  return PopupPlacement::bounds(*window_);
}

QSize PopoverAnchor::wantedSize(const QWidget& panel, const QRect& room) {
  const QSize hint = panel.sizeHint().expandedTo(panel.minimumSize()).boundedTo(panel.maximumSize());
  // A hint of 300 by 80 in a room 200 wide becomes 200 wide; if the wrapped text needs 120 at that
  // width, the height grows to 120.
  const int width = std::min(hint.width(), room.width());
  int height = hint.height();
  // Wrapped text asks for the lines it needs at the width it gets.
  if (panel.hasHeightForWidth() || (panel.layout() && panel.layout()->hasHeightForWidth()))
    height = std::max(height, panel.heightForWidth(width));
  height = std::clamp(height, panel.minimumHeight(), panel.maximumHeight());
  // The room has the last word on height, even over the panel's minimum.
  return {width, std::min(height, room.height())};
}

void PopoverAnchor::place() {
  // setGeometry() can send the panel a Resize at once, and eventFilter() would then call back in
  // here.
  if (!panel_ || !window_ || placing_) return;
  placing_ = true;
  const QRect room = area();
  QSize size = wantedSize(*panel_, room);
  above_ = PopupPlacement::standsAbove(anchor_, size, room, gap_, above_);
  // Too tall for either side, it keeps to its side and scrolls, down to the
  // least its content shows in, rather than cover what opened it.
  const int side = *above_ ? anchor_.y() - gap_ - room.y() : room.y() + room.height() - (anchor_.bottom() + 1 + gap_);
  const int least = std::max(panel_->minimumSizeHint().height(), panel_->minimumHeight());
  // In a room from 0 to 600, below an anchor at y 200, 30 high, with a gap of 8, the side has 600
  // - 238 = 362. A pop-up asking for 500 gets 362 if its least is 120, but 400 if its least is
  // 400, which is more than that side holds.
  if (size.height() > side) size.setHeight(std::min(size.height(), std::max(side, least)));
  const QRect frame = PopupPlacement::onSide(anchor_, size, room, gap_, wantedX(anchor_, size.width()), *above_);
  if (panel_->geometry() != frame) panel_->setGeometry(frame);
  placing_ = false;
}

bool PopoverAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (!panel_) return false;
  const bool panelAsks =
      watched == panel_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize);
  const bool windowResized = watched == window_ && event->type() == QEvent::Resize;
  if (panelAsks || windowResized) place();
  return false;
}

} // namespace velmora

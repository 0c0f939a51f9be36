/*
 * Works out pop-up frames with integer rectangles: bounds() or screenBounds() gives the area,
 * standsAbove() picks a side and onSide() turns that side into a frame. Nothing is stored, so a
 * caller that wants a steady side passes the earlier one back in. Far edges are written as start
 * plus length, because QRect::bottom() and right() lie one less.
 */
#include "Velmora/controls/look/PopupPlacement.h"

#include <QMainWindow>
#include <QWidget>

#include <algorithm>

namespace velmora::PopupPlacement {

QRect bounds(const QWidget& widget) {
  const QWidget* window = widget.window();
  QRect content = window->rect();
  if (const auto* main = qobject_cast<const QMainWindow*>(window); main && main->centralWidget())
    content = main->centralWidget()->geometry();
  return content.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

QRect screenBounds(const QWidget& widget) {
  const QRect inWindow = bounds(widget);
  return inWindow.translated(widget.window()->mapToGlobal(QPoint(0, 0)));
}

// With an area from 8 to 592, an anchor at 500 that is 30 high, a gap of 4 and a height of 200,
// there is 58 below and 488 above, so the answer is above. Equal room stays below.
bool standsAbove(const QRect& anchor, QSize size, const QRect& bounds, int gap) {
  const int height = std::max(0, std::min(size.height(), bounds.height()));
  const int below = bounds.y() + bounds.height() - (anchor.y() + anchor.height() + gap);
  const int above = anchor.y() - gap - bounds.y();
  return below < height && above > below;
}

bool standsAbove(const QRect& anchor, QSize size, const QRect& bounds, int gap, std::optional<bool> before) {
  if (before) {
    const int height = std::max(0, std::min(size.height(), bounds.height()));
    const int room =
        *before ? anchor.y() - gap - bounds.y() : bounds.y() + bounds.height() - (anchor.y() + anchor.height() + gap);
    // Only the old side is measured here, so a larger room opposite does not turn the pop-up.
    if (room >= height) return *before;
  }
  return standsAbove(anchor, size, bounds, gap);
}

QRect onSide(const QRect& anchor, QSize size, const QRect& bounds, int gap, int x, bool above) {
  const int width = std::max(0, std::min(size.width(), bounds.width()));
  const int height = std::max(0, std::min(size.height(), bounds.height()));
  const int y = above ? anchor.y() - gap - height : anchor.y() + anchor.height() + gap;
  // Capping the size first keeps the upper limits from falling under the lower ones, as std::clamp
  // requires, for an area whose size is not negative.
  return {std::clamp(x, bounds.x(), bounds.x() + bounds.width() - width),
          std::clamp(y, bounds.y(), bounds.y() + bounds.height() - height), width, height};
}

QRect beside(const QRect& anchor, QSize size, const QRect& bounds, int gap, int x) {
  return onSide(anchor, size, bounds, gap, x, standsAbove(anchor, size, bounds, gap));
}

} // namespace velmora::PopupPlacement

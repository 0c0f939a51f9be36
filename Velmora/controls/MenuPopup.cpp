/*
 * Turns each request into an anchor rectangle on the screen and lets PopupPlacement fit the menu
 * to it.
 */
#include "Velmora/controls/MenuPopup.h"

#include "Velmora/controls/look/PopupPlacement.h"

#include <QMenu>

namespace velmora {

void popupUnder(QMenu& menu, const QRect& anchor, const QWidget& inside, MenuEdge edge) {
  menu.ensurePolished();
  const QSize size = menu.sizeHint();
  // QRect::right() is the last pixel inside, hence the + 1: an anchor at 100, 50 wide, with a 120
  // px menu gives x = 30.
  const int x = edge == MenuEdge::leading ? anchor.left() : anchor.right() + 1 - size.width();
  menu.popup(PopupPlacement::beside(anchor, size, PopupPlacement::screenBounds(inside), 0, x).topLeft());
}

void popupUnder(QMenu& menu, const QWidget& anchor, MenuEdge edge) {
  popupUnder(menu, QRect(anchor.mapToGlobal(QPoint(0, 0)), anchor.size()), anchor, edge);
}

void popupAt(QMenu& menu, const QPoint& global, const QWidget& inside) {
  popupUnder(menu, QRect(global, QSize(1, 1)), inside, MenuEdge::leading);
}

} // namespace velmora

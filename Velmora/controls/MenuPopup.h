#pragma once
// Where a menu the program opens stands: under the control it belongs to,
// its leading edge at the control's (or its trailing edge, for a control at
// the trailing end of a row), or at the pointer for a context menu; always
// inside the window's content area, by PopupPlacement's rule: above the
// control, or above the pointer, when there is no room below, and moved
// sideways to stay inside. The desktop's own menus (the menu bar's) are the
// desktop's to place.

class QMenu;
class QPoint;
class QRect;
class QWidget;

namespace velmora {

enum class MenuEdge { leading, trailing };

void popupUnder(QMenu& menu, const QWidget& anchor, MenuEdge edge = MenuEdge::leading);
// The same for a control drawn inside a widget (a list row's button),
// `anchor` on the screen, over `inside`'s window.
void popupUnder(QMenu& menu, const QRect& anchor, const QWidget& inside, MenuEdge edge);
// `global` is the pointer on the screen, over `inside`'s window.
void popupAt(QMenu& menu, const QPoint& global, const QWidget& inside);

} // namespace velmora

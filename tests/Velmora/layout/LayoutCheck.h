#pragma once
// What a window shows that a person cannot read whole, found by walking its
// widgets rather than by knowing each screen:
//
// - a text cut: the ink of a text a widget paints (read off its painting,
//   DrawnText) reaches past what shows of it: past the box it was drawn in,
//   the widget's own rectangle, or the rectangle of a widget it lies in.
//   A text elided to fit ends in "…" and is drawn whole, so it passes.
//   Up and down, a scroll area's edge is scrolling, not a cut: a row half
//   scrolled out of a list passes, and so does a row of a list view that is
//   not wholly in view; sideways, a text past a scroll area's edge is cut
//   even where it could scroll, since a person reads a row without
//   scrolling it sideways. Text fields and text editors scroll their own
//   text and are left out.
// - a pop-up outside: a pop-up not wholly inside the window's content area
//   (below a main window's menu bar). Pop-ups are the floating panels drawn
//   in the window (FloatingContentView, anything lifted off the page by a
//   drop shadow, any other child of the window beside its content, but not
//   a shade over the whole window), the pop-up windows of their own, and
//   the menus the program opens from its controls and rows. The menu bar's
//   menus are not counted: the desktop places them, and like any of its
//   menus they may pass the window's edge.
// - a needless scroll bar: a pop-up's list that shows a scroll bar while
//   all of it is in view.
//
// Each fault reads as one line naming the widget by its object names (or
// class) from the window down, and the text.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::testing {

QStringList cutTexts(QWidget& window);
QStringList popupsOutside(QWidget& window);
// Both, for the window and for the pop-up windows shown over it.
QStringList layoutFaults(QWidget& window);
// The pop-ups shown over the window now: floating panels in it and pop-up
// windows of their own.
QList<QWidget*> popupsShown(QWidget& window);

// The widget named from its window down: object names where set, else class
// names, joined by " > ".
QString widgetPath(const QWidget& widget);

} // namespace velmora::testing

#include "LayoutCheck.h"

#include "tests/support/DrawnText.h"

#include "Velmora/controls/look/FloatingContentView.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>

namespace velmora::testing {

namespace {

// Fields and editors scroll their own text as it is typed.
bool inTextField(const QWidget& widget) {
  for (const QWidget* at = &widget; at; at = at->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(at) || qobject_cast<const QTextEdit*>(at) ||
        qobject_cast<const QPlainTextEdit*>(at) || qobject_cast<const QAbstractSpinBox*>(at))
      return true;
    if (at->isWindow()) break;
  }
  return false;
}

// The scroll area whose viewport `widget` is, if it is one.
const QAbstractScrollArea* viewportOf(const QWidget& widget) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
  return area && area->viewport() == &widget ? area : nullptr;
}

QString quoted(const QString& text) {
  QString shown = text.simplified();
  if (shown.size() > 80) shown = shown.left(79) + QChar(0x2026);
  return QStringLiteral("“") + shown + QStringLiteral("”");
}

// The content area of a window: a main window's central widget (never its
// menu bar), a plain window's whole inside; in window coordinates.
QRect contentArea(const QWidget& window) {
  if (const auto* main = qobject_cast<const QMainWindow*>(&window); main && main->centralWidget())
    return main->centralWidget()->geometry();
  return window.rect();
}

// Whether a scroll area's view scrolls sideways now.
bool scrollsSideways(const QAbstractScrollArea& area) {
  return area.horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && area.horizontalScrollBar()->maximum() > 0;
}

// A text's ink, in `widget`'s coordinates, against each widget it lies in,
// up to its window; the first that hides part of it, if any. What a scroll
// area's view hides by scrolling is taken off the ink on the way up.
const QWidget* hiddenBy(const QWidget& widget, QRectF ink) {
  for (const QWidget* at = &widget; !at->isWindow() && at->parentWidget(); at = at->parentWidget()) {
    const QWidget* parent = at->parentWidget();
    ink.translate(at->pos());
    const QRectF room(parent->rect());
    if (const QAbstractScrollArea* area = viewportOf(*parent)) {
      ink.setTop(std::max(ink.top(), room.top()));
      ink.setBottom(std::min(ink.bottom(), room.bottom()));
      if (scrollsSideways(*area)) {
        ink.setLeft(std::max(ink.left(), room.left()));
        ink.setRight(std::min(ink.right(), room.right()));
      }
      if (ink.isEmpty()) return nullptr;
    }
    if (!room.adjusted(-2, -2, 2, 2).contains(ink)) {
      if (qEnvironmentVariableIsSet("VELMORA_LAYOUT_DEBUG")) qDebug() << "ink" << ink << "room" << room << parent;
      return parent;
    }
  }
  return nullptr;
}

void checkTexts(QWidget& widget, QStringList& faults) {
  if (inTextField(widget)) return;
  std::vector<DrawnText> texts = drawnTexts(widget);
  if (texts.empty()) return;
  const QAbstractScrollArea* area = viewportOf(widget);
  const auto* view = qobject_cast<const QAbstractItemView*>(area);
  const QRectF bounds(widget.rect());
  for (DrawnText& text : texts) {
    if (area) {
      // A row not wholly in view is scrolled, not cut.
      if (view) {
        const QModelIndex index = view->indexAt(text.ink.center().toPoint());
        if (index.isValid()) {
          const QRect row = view->visualRect(index);
          if (row.top() < 0 || row.bottom() > widget.height() - 1) continue;
        }
      }
      // The view's own edges hide by scrolling: up and down, and sideways
      // where it scrolls that way.
      if (text.shown.top() <= bounds.top() + 0.5) text.shown.setTop(std::min(text.shown.top(), text.ink.top()));
      if (text.shown.bottom() >= bounds.bottom() - 0.5)
        text.shown.setBottom(std::max(text.shown.bottom(), text.ink.bottom()));
      if (scrollsSideways(*area)) {
        if (text.shown.left() <= bounds.left() + 0.5) text.shown.setLeft(std::min(text.shown.left(), text.ink.left()));
        if (text.shown.right() >= bounds.right() - 0.5)
          text.shown.setRight(std::max(text.shown.right(), text.ink.right()));
      }
    }
    if (text.cut()) {
      if (qEnvironmentVariableIsSet("VELMORA_LAYOUT_DEBUG")) qDebug() << "cut" << text.text << text.ink << text.shown;
      faults << QStringLiteral("cut: %1 %2").arg(widgetPath(widget), quoted(text.text));
      continue;
    }
    // Only what the view shows of it goes on.
    if (area) {
      text.ink.setTop(std::max(text.ink.top(), bounds.top()));
      text.ink.setBottom(std::min(text.ink.bottom(), bounds.bottom()));
      if (scrollsSideways(*area)) {
        text.ink.setLeft(std::max(text.ink.left(), bounds.left()));
        text.ink.setRight(std::min(text.ink.right(), bounds.right()));
      }
      if (text.ink.isEmpty()) continue;
    }
    if (const QWidget* by = hiddenBy(widget, text.ink))
      faults << QStringLiteral("cut: %1 %2 (by the edge of %3)")
                    .arg(widgetPath(widget), quoted(text.text), widgetPath(*by));
  }
}

// A menu of the menu bar, or a submenu of one: the desktop's to place.
bool fromMenuBar(const QMenu& menu) {
  for (QObject* holder : menu.menuAction()->associatedObjects()) {
    if (qobject_cast<QMenuBar*>(holder)) return true;
    if (auto* parent = qobject_cast<QMenu*>(holder); parent && parent != &menu && fromMenuBar(*parent)) return true;
  }
  return false;
}

// A pop-up window of its own: the program's pop-ups and the menus it opens
// from its controls and rows (not the menu bar's).
bool isPopupWindow(const QWidget& widget) {
  if (!widget.isWindow() || widget.windowType() != Qt::Popup) return false;
  const auto* menu = qobject_cast<const QMenu*>(&widget);
  return !menu || !fromMenuBar(*menu);
}

// A panel floating over the page inside the window.
bool floatsInWindow(const QWidget& widget, const QWidget& window) {
  if (dynamic_cast<const FloatingContentView*>(&widget)) return true;
  if (qobject_cast<const QGraphicsDropShadowEffect*>(widget.graphicsEffect())) return true;
  if (widget.parentWidget() != &window) return false;
  // A layer over the whole window (the shade behind a sheet) is not a
  // pop-up but what keeps the page beneath it out of reach.
  if (widget.geometry() == window.rect()) return false;
  if (const auto* main = qobject_cast<const QMainWindow*>(&window))
    return &widget != main->centralWidget() && &widget != main->menuWidget() &&
           !qobject_cast<const QMenuBar*>(&widget) && !qobject_cast<const QStatusBar*>(&widget);
  return false;
}

QString frameText(const QRect& frame) {
  return QStringLiteral("%1,%2 %3×%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

} // namespace

QString widgetPath(const QWidget& widget) {
  QStringList names;
  for (const QWidget* at = &widget; at; at = at->parentWidget()) {
    const QString name = at->objectName();
    const bool named = !name.isEmpty() && !name.startsWith(QStringLiteral("qt_"));
    // Unnamed widgets between named ones only lengthen the path; a scroll
    // area's view goes by the area's name.
    if (named)
      names.prepend(name);
    else if ((at == &widget && !viewportOf(*at)) || at->isWindow())
      names.prepend(QString::fromLatin1(at->metaObject()->className()).remove(QStringLiteral("velmora::")));
    if (at->isWindow()) break;
  }
  return names.join(QStringLiteral(" > "));
}

QStringList cutTexts(QWidget& window) {
  QStringList faults;
  if (!window.isVisible()) return faults;
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  widgets.prepend(&window);
  for (QWidget* widget : widgets) {
    if (!widget->isVisible() || widget->window() != &window || widget->visibleRegion().isEmpty()) continue;
    checkTexts(*widget, faults);
  }
  return faults;
}

QStringList popupsOutside(QWidget& window) {
  QStringList faults;
  if (!window.isVisible()) return faults;
  const QRect content = contentArea(window);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->window() != &window || !floatsInWindow(*widget, window)) continue;
    const QRect frame(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    if (!content.contains(frame))
      faults << QStringLiteral("outside: %1 at %2, the window's content at %3")
                    .arg(widgetPath(*widget), frameText(frame), frameText(content));
  }
  // A pop-up's list never needs scrolling sideways, and shows no scroll bar
  // while all of it is in view.
  for (auto* area : window.findChildren<QAbstractScrollArea*>()) {
    if (!area->isVisible()) continue;
    const bool sideways = scrollsSideways(*area);
    const QScrollBar* bar = area->verticalScrollBar();
    const bool needless = bar && bar->isVisible() && bar->maximum() == bar->minimum();
    if (!sideways && !needless) continue;
    for (const QWidget* at = area; at && at != &window; at = at->parentWidget())
      if (floatsInWindow(*at, window) || isPopupWindow(*at)) {
        if (sideways) faults << QStringLiteral("sideways: %1 scrolls sideways in a pop-up").arg(widgetPath(*area));
        if (needless)
          faults << QStringLiteral("needless scroll bar: %1 shows a scroll bar with all of it in view")
                        .arg(widgetPath(*area));
        break;
      }
  }
  const QRect onScreen = content.translated(window.mapToGlobal(QPoint(0, 0)));
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible() || !isPopupWindow(*top)) continue;
    if (!onScreen.contains(top->geometry()))
      faults << QStringLiteral("outside: %1 at %2, the window's content at %3")
                    .arg(widgetPath(*top), frameText(top->geometry()), frameText(onScreen));
  }
  return faults;
}

QList<QWidget*> popupsShown(QWidget& window) {
  QList<QWidget*> shown;
  for (QWidget* widget : window.findChildren<QWidget*>())
    if (widget->isVisible() && widget->window() == &window && floatsInWindow(*widget, window)) shown << widget;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && isPopupWindow(*top)) shown << top;
  return shown;
}

QStringList layoutFaults(QWidget& window) {
  QStringList faults = popupsOutside(window);
  faults << cutTexts(window);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != &window && top->isVisible() && isPopupWindow(*top)) faults << cutTexts(*top);
  faults.removeDuplicates();
  return faults;
}

} // namespace velmora::testing

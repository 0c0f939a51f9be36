/*
 * Ties a panel to the window it pops up in: show() takes the panel into the window and raises it,
 * eventFilter() sorts the application's events into the owner's callbacks while the panel is
 * visible, and giveFocusBack() returns the keyboard when the panel hides.
 */
#include "Velmora/controls/look/WindowPopup.h"

#include "Velmora/controls/look/FloatingShadow.h"
#include "Velmora/controls/look/PopupWindowEvents.h"

#include <QApplication>
#include <QKeyEvent>

namespace velmora {

WindowPopup* WindowPopup::show(QWidget* panel, QWidget& within) {
  QWidget* window = within.window();
  if (!panel || !window) return nullptr;
  // Made before the panel is shown, because the constructor notes which widget has the keyboard
  // now.
  auto* popup = new WindowPopup(panel, window);
  panel->setParent(window);
  liftOffPage(*panel);
  panel->raise();
  panel->show();
  return popup;
}

WindowPopup::WindowPopup(QWidget* panel, QWidget* window)
    : QObject(panel), panel_(panel), window_(window), focusBefore_(QApplication::focusWidget()) {
  panel->installEventFilter(this);
  qApp->installEventFilter(this);
}

WindowPopup::~WindowPopup() {
  // qApp is null once the application object is gone.
  if (qApp) qApp->removeEventFilter(this);
}

void WindowPopup::giveFocusBack() {
  QWidget* focus = QApplication::focusWidget();
  // Focus already on a widget outside the panel stays there; only focus in the panel, or none at
  // all, is handed back.
  if (focus && focus != panel_ && !(panel_ && panel_->isAncestorOf(focus))) return;
  if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->window() == window_)
    focusBefore_->setFocus(Qt::PopupFocusReason);
  else if (focus)
    focus->clearFocus();
}

bool WindowPopup::eventFilter(QObject* watched, QEvent* event) {
  // Sent while the keyboard is still in the panel, before Qt moves it on.
  if (watched == panel_ && event->type() == QEvent::Hide) giveFocusBack();
  // The hide is handled before this check, which ends the work for a panel that is no longer
  // visible.
  if (!panel_ || !panel_->isVisible()) return false;
  switch (popupWindowEvent(watched, event, *panel_, window_)) {
  // Once the panel closes, the press goes on.
  case PopupWindowEvent::outsidePress:
    if (outsidePress) outsidePress(static_cast<QWidget*>(watched));
    return false;
  case PopupWindowEvent::unavailable:
    if (unavailable) unavailable();
    return false;
  case PopupWindowEvent::reposition:
    if (reposition) reposition();
    return false;
  case PopupWindowEvent::none: break;
  }
  // Only what the focused widget left comes up to the panel.
  const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
  if (!key || watched != panel_ || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !escape) return false;
  // Accepting the override keeps a shortcut on Escape from taking the key; it then comes as a
  // KeyPress, which calls escape().
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return false;
  }
  escape();
  return true;
}

} // namespace velmora

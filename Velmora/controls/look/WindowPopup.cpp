#include "Velmora/controls/look/WindowPopup.h"

#include "Velmora/controls/look/FloatingShadow.h"

#include <QApplication>
#include <QKeyEvent>

namespace velmora {

WindowPopup* WindowPopup::show(QWidget* panel, QWidget& within) {
  QWidget* window = within.window();
  if (!panel || !window) return nullptr;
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
  if (qApp) qApp->removeEventFilter(this);
}

void WindowPopup::giveFocusBack() {
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != panel_ && !(panel_ && panel_->isAncestorOf(focus))) return;
  if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->window() == window_)
    focusBefore_->setFocus(Qt::PopupFocusReason);
  else if (focus)
    focus->clearFocus();
}

bool WindowPopup::eventFilter(QObject* watched, QEvent* event) {
  // Sent while the keyboard is still in the panel, before Qt moves it on.
  if (watched == panel_ && event->type() == QEvent::Hide) giveFocusBack();
  if (!panel_ || !panel_->isVisible()) return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    // The press reaches the widget under the pointer first (its window's
    // own delivery is not a widget); once the panel closes, the press goes
    // on.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target == panel_ || panel_->isAncestorOf(target)) return false;
    if (outsidePress) outsidePress(target);
    return false;
  }
  case QEvent::ShortcutOverride:
  case QEvent::KeyPress: {
    // Only what the focused widget left comes up to the panel.
    if (watched != panel_ || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !escape) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return false;
    }
    escape();
    return true;
  }
  case QEvent::WindowDeactivate:
  case QEvent::Close:
    if (watched == window_ && unavailable) unavailable();
    return false;
  case QEvent::Resize:
  case QEvent::Move:
    if (watched == window_ && reposition) reposition();
    return false;
  default: return false;
  }
}

} // namespace velmora

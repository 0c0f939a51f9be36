/*
 * Holds one panel over an editor, inside the editor's own window. From show() until close(), an
 * application-wide event filter and the scroll bars' signals drive the owner's callbacks. The host
 * works out no position itself: the owner converts viewport rectangles with toWindow() and hands
 * the result to place().
 */
#include "Velmora/pickers/views/PopupHost.h"

#include "Velmora/controls/look/FloatingShadow.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/controls/look/PopupWindowEvents.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

namespace velmora {

PopupHost::PopupHost(QAbstractScrollArea& editor, QObject* parent) : QObject(parent), editor_(&editor) {}

PopupHost::~PopupHost() {
  close();
}

bool PopupHost::show(QWidget* panel, Reveal reveal) {
  close();
  QWidget* window = editor_ ? editor_->window() : nullptr;
  if (!window) {
    // The host takes the panel over even when it cannot show it, so the caller must not use it
    // after a false result.
    panel->deleteLater();
    return false;
  }
  window_ = window;
  panel_ = panel;
  panel->setParent(window);
  liftOffPage(*panel);
  panel->raise();
  // setParent() hides a widget, so without Reveal::now the panel stays hidden until it is shown
  // separately.
  if (reveal == Reveal::now) panel->show();
  qApp->installEventFilter(this);
  for (QScrollBar* bar : {editor_->verticalScrollBar(), editor_->horizontalScrollBar()})
    connections_.append(connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (reposition) reposition();
    }));
  return true;
}

void PopupHost::close() {
  qApp->removeEventFilter(this);
  for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
  connections_.clear();
  if (QWidget* panel = panel_) {
    // Cleared before hide(), so a nested close() finds no panel to dispose of twice.
    panel_ = nullptr;
    panel->hide();
    panel->deleteLater();
  }
  window_ = nullptr;
}

QRectF PopupHost::area() const {
  if (!window_) return {};
  return QRectF(PopupPlacement::bounds(*window_));
}

QRectF PopupHost::toWindow(const QRectF& viewportRect) const {
  if (!editor_ || !window_) return viewportRect;
  // With the viewport's corner at (40, 90) in the window, a rectangle at (10, 20) moves to (50,
  // 110).
  const QPointF origin = editor_->viewport()->mapTo(window_, QPoint(0, 0));
  return viewportRect.translated(origin);
}

void PopupHost::place(const QRect& frame) {
  if (panel_ && panel_->geometry() != frame) panel_->setGeometry(frame);
}

bool PopupHost::eventFilter(QObject* watched, QEvent* event) {
  if (!panel_) return false;
  // Once the panel closes, the filter is gone and a press goes on.
  switch (popupWindowEvent(watched, event, *panel_, window_)) {
  case PopupWindowEvent::outsidePress:
    if (outsidePress) outsidePress();
    break;
  case PopupWindowEvent::unavailable:
    if (unavailable) unavailable();
    break;
  case PopupWindowEvent::reposition:
    if (reposition) reposition();
    break;
  case PopupWindowEvent::none: break;
  }
  if (event->type() == QEvent::KeyPress) {
    // A key goes from the keyboard's widget up through its parents until one
    // takes it; the window itself is its last stop.
    const auto* key = static_cast<QKeyEvent*>(event);
    // A callback above may have closed the host. window_ is then null, no watched object equals
    // it, and the key goes on.
    if (watched != window_ || !escape || key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
      return false;
    escape();
    return true;
  }
  return false;
}

} // namespace velmora

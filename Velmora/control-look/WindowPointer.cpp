/*
 * Answers where the pointer is in a window, from the system cursor or else from the last mouse
 * event seen. Each window has one tracker, a child found again by its object name, which watches
 * the application's events and lets them all pass on.
 */
#include "Velmora/control-look/WindowPointer.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace velmora {

namespace {

const char* const kTrackerName = "velmora-window-pointer";

bool cursorPositionReliable() {
  const QString platform = QGuiApplication::platformName();
  return !(platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen") ||
           platform == QLatin1String("minimal"));
}

} // namespace

WindowPointer::WindowPointer(QWidget* window) : QObject(window), window_(window) {
  setObjectName(QLatin1String(kTrackerName));
  // Every widget of the window receives its own mouse events: only the
  // application sees them all.
  qApp->installEventFilter(this);
}

WindowPointer* WindowPointer::of(QWidget* widget) {
  QWidget* window = widget->window();
  // Direct children only: a dialog parented to this window may carry a tracker of its own, one
  // level further down.
  if (auto* existing = window->findChild<WindowPointer*>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly))
    return existing;
  return new WindowPointer(window);
}

std::optional<QPointF> WindowPointer::position() const {
  if (cursorPositionReliable()) return window_->mapFromGlobal(QCursor::pos().toPointF());
  return last_;
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::MouseMove:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::Enter: {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
    // Mouse and enter events are both single-point events. Those of other windows are dropped,
    // since mapTo() needs window_ to be an ancestor of the widget.
    if (!widget || !pointer || widget->window() != window_) break;
    last_ = widget->mapTo(window_, pointer->position());
    break;
  }
  default: break;
  }
  return false;
}

} // namespace velmora

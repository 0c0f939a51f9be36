#include "Velmora/controls/look/WindowPointer.h"

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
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
  // Every widget of the window receives its own pointer events: only the
  // application sees them all.
  qApp->installEventFilter(this);
  // The one question to the display server: where a pointer resting in the
  // window already is.
  if (cursorPositionReliable() && window->isVisible()) {
    const QPointF inWindow = window->mapFromGlobal(QCursor::pos().toPointF());
    if (window->rect().contains(inWindow.toPoint())) last_ = inWindow;
  }
}

WindowPointer* WindowPointer::of(QWidget* widget) {
  QWidget* window = widget->window();
  if (auto* existing = window->findChild<WindowPointer*>(QLatin1String(kTrackerName), Qt::FindDirectChildrenOnly))
    return existing;
  return new WindowPointer(window);
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::MouseMove:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::Wheel:
  case QEvent::Enter: {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event);
    if (!widget || !pointer || widget->window() != window_) break;
    last_ = widget->mapTo(window_, pointer->position());
    break;
  }
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop: {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_) break;
    last_ = widget->mapTo(window_, static_cast<const QDropEvent*>(event)->position());
    break;
  }
  case QEvent::Leave:
  case QEvent::DragLeave:
    // The pointer left the window itself (not only one of its children).
    if (watched == window_) last_.reset();
    break;
  default: break;
  }
  return false;
}

} // namespace velmora

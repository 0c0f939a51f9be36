#include "Velmora/controls/look/PopupWindowEvents.h"

#include <QEvent>
#include <QWidget>

namespace velmora {

PopupWindowEvent popupWindowEvent(const QObject* watched, const QEvent* event, const QWidget& panel,
                                  const QWidget* window) {
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: {
    // The press reaches the widget under the pointer first (its window's
    // own delivery is not a widget).
    const auto* target = qobject_cast<const QWidget*>(watched);
    if (!target || target == &panel || panel.isAncestorOf(target)) return PopupWindowEvent::none;
    return PopupWindowEvent::outsidePress;
  }
  case QEvent::WindowDeactivate:
  case QEvent::Close: return watched == window ? PopupWindowEvent::unavailable : PopupWindowEvent::none;
  case QEvent::Resize:
  case QEvent::Move: return watched == window ? PopupWindowEvent::reposition : PopupWindowEvent::none;
  default: return PopupWindowEvent::none;
  }
}

} // namespace velmora

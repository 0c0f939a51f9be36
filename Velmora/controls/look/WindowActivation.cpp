/*
 * Puts one event filter on the application that repaints a visible window whole when its
 * activation changes.
 */
#include "Velmora/controls/look/WindowActivation.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

namespace {

class ActivationRepaint final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ActivationChange && watched->isWidgetType()) {
      // A window's update draws its children in it again too.
      if (auto* window = static_cast<QWidget*>(watched); window->isWindow() && window->isVisible()) window->update();
    }
    // The event is not consumed, so the window still handles the change itself.
    return false;
  }
};

} // namespace

void repaintWindowsOnActivation(QApplication& application) {
  static const char* const kInstalled = "velmora.activationRepaint";
  // The mark on the application keeps a second call from adding another filter.
  if (application.property(kInstalled).toBool()) return;
  application.setProperty(kInstalled, true);
  application.installEventFilter(new ActivationRepaint(&application));
}

} // namespace velmora

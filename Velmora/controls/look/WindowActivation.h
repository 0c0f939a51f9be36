#pragma once
// A window's activation, as the program's self-drawn controls follow it.
//
// A window is sent ActivationChange when it becomes active or stops being
// active; the widgets inside it are sent WindowActivate and WindowDeactivate
// instead (never ActivationChange), so a control that hovers or draws
// differently in an inactive window looks for all three, in event() or an
// event filter: changeEvent() sees only the window's.
//
// Qt repaints a window's widgets on that change only where the palette's
// active and inactive colours differ, and the program's looks read the
// activation itself (a button's label, a row's Restore drawn by a delegate).
// repaintWindowsOnActivation() has every window of the application drawn
// again whole when its activation changes, so nothing stays drawn as
// inactive once a question over the window is answered.

#include <QEvent>

class QApplication;

namespace velmora {

inline bool windowActivationChanged(const QEvent& event) {
  return event.type() == QEvent::ActivationChange || event.type() == QEvent::WindowActivate ||
         event.type() == QEvent::WindowDeactivate;
}

// Once per application; the watcher is the application's.
void repaintWindowsOnActivation(QApplication& application);

} // namespace velmora

#pragma once
// Catches a dialog or menu that runs an event loop of its own inside a call
// (QDialog::exec, QMenu::exec): while the watch lives, a modal dialog or
// pop-up that shows is noted and closed from inside that loop, so the call
// returns and the test can say so. A call that only opens its window and
// returns runs no loop, and the watch sees nothing; end the watch before the
// test turns the event loop itself.

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace velmora::testing {

class NestedLoopWatch {
public:
  NestedLoopWatch() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        closedInside_ = true;
        popup->close();
      } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        closedInside_ = true;
        dialog->reject();
      }
    });
    timer_.start();
  }
  NestedLoopWatch(const NestedLoopWatch&) = delete;
  NestedLoopWatch& operator=(const NestedLoopWatch&) = delete;

  // True when a window ran a loop of its own and was closed from inside it.
  bool closedInside() const { return closedInside_; }

private:
  QTimer timer_;
  bool closedInside_ = false;
};

} // namespace velmora::testing

#pragma once
// Shared by the shell tests: the widget application (created once, on first
// use, offscreen), a temporary library folder with its own preferences, and
// a helper that runs the event loop until a condition holds.

#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/foundation/Timestamp.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace velmora::testing {

inline QApplication& widgetApplication() {
  static int argc = 1;
  static char name[] = "test_Velmora_shell";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// The clock and timers a shell runs on in a test: the test sets and moves
// time, and the timers run when it advances them.
struct ManualTime {
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  // A shell that ends leaves the test's event loop alone: later tests in
  // the same process still run modal loops.
  ShellEnvironment environment() {
    ShellEnvironment environment{clock, delays};
    environment.endEventLoop = [] {};
    return environment;
  }
};

// A left-button press and release at `at`, in the widget's coordinates.
inline void click(QWidget* widget, QPoint at) {
  const QPointF local(at), global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

} // namespace velmora::testing

#pragma once
// Shared by the shell tests: the widget application (created once, on first
// use, offscreen), a temporary library folder with its own preferences, and
// a helper that runs the event loop until a condition holds.

#include "Velmora/shell/ShellApplication.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/foundation/Timestamp.h"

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

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
inline bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Delivers what is already queued (posted events and queued calls, the
// store's merged publications, zero-delay timers, deferred deletions)
// without waiting for time to pass.
inline void deliverQueued() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A left-button press and release at `at`, in the widget's coordinates.
inline void click(QWidget* widget, QPoint at) {
  const QPointF local(at), global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

} // namespace velmora::testing

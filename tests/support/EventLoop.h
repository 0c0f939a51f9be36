#pragma once
// Waiting on the event loop in widget tests: for a condition, or for what is
// already queued.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <functional>

namespace velmora::testing {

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

} // namespace velmora::testing

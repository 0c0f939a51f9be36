#pragma once
// The event loop helpers of the sync tests: one application object for the
// whole test program, and waiting for a future or a condition while events
// run (never a fixed sleep).

#include "core/foundation/Pending.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace velmora::testing {

inline QCoreApplication& syncTestApplication() {
  static int argc = 1;
  static char name[] = "test_Velmora_sync";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

// Runs events until `done` holds or 20 s passed; whether it held.
inline bool runUntil(const std::function<bool()>& done, int limitMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

template <class T>
T awaitResult(Pending<T> future) {
  runUntil([&] { return future.isFinished(); });
  return future.isFinished() && !future.isCanceled() ? future.result() : T{};
}

} // namespace velmora::testing

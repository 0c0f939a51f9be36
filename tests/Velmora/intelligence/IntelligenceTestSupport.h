#pragma once
// Shared by the intelligence tests: waiting for a future while the event
// loop runs, and a client pointed at a test server.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "Velmora/intelligence/ModelError.h"

namespace velmora {

inline void PrintTo(const ModelError& error, std::ostream* out) {
  *out << "ModelError(" << int(error.kind) << ", \"" << error.text.toStdString() << "\")";
}

} // namespace velmora

namespace velmora::testing {

// Runs the event loop until the future finishes (at most 10 s) and returns
// its result.
template <class T>
T awaitFuture(QFuture<T> future) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(future.isFinished()) << "future did not finish";
  EXPECT_FALSE(future.isCanceled());
  if (!future.isFinished() || future.isCanceled()) return T{};
  return future.result();
}

// The error of a result, or a marker error when it succeeded.
template <class T>
ModelError errorOf(const ModelResult<T>& result) {
  return result ? ModelError::message(QStringLiteral("<succeeded>")) : result.error();
}

// Runs the event loop until `done` holds (at most 10 s).
inline bool runUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

} // namespace velmora::testing

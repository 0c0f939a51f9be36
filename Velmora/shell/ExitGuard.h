#pragma once
// The process's end by a way that never comes back through the event loop:
// a library calling exit() from inside it (Qt's X11 plugin does when the
// display goes away). The exit handlers would then tear down libraries
// under threads of ours still running, and what waits to be saved would be
// lost. While a guard exists, such an exit first runs its `end` (writing
// what is pending, stopping the threads), then ends the process with status
// 0 without the remaining handlers; the ordinary ways out (the event loop's
// end, a quit, a termination signal) destroy the guard first and end as
// before.
//
// By the time the exit handlers run, whatever was made after the guard has
// already gone (Qt's cache of time zones, made by the first save that read
// the zone, among them), and `end` would use it. So an exit that says it is
// coming is met earlier: Qt's X11 plugin says "The X11 connection broke"
// right before its exit(1), and the guard, hearing it through the message
// handler, runs `end` and ends the process there, while everything still
// stands. The message still reaches the handler that was there before.
//
// At most one guard exists at a time (the handlers find it through a
// process-wide pointer); its exit handler is registered once per process.

#include <QtGlobal>

#include <functional>

class QMessageLogContext;
class QString;

namespace velmora {

class ExitGuard {
public:
  explicit ExitGuard(std::function<void()> end);
  ~ExitGuard();
  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;

  // Whether `message` is the last word of a library about to call exit().
  static bool announcesExit(QtMsgType type, const QString& message);

private:
  static void onExit();
  static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
  // Runs the armed guard's `end` once, then ends the process with status 0.
  static void endNow();

  std::function<void()> end_;
  QtMessageHandler previous_ = nullptr;
};

} // namespace velmora

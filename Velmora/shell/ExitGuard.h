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
// At most one guard exists at a time (the handler finds it through a
// process-wide pointer); its handler is registered once per process.

#include <functional>

namespace velmora {

class ExitGuard {
public:
  explicit ExitGuard(std::function<void()> end);
  ~ExitGuard();
  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;

private:
  static void onExit();

  std::function<void()> end_;
};

} // namespace velmora

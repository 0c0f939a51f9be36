#pragma once
// The whole program after the application object exists: the one-instance
// guard, the shell and every quit route, then the event loop. main() only
// makes the application object and calls this.

#include <functional>

namespace velmora {

class ShellApplication;

// Returns the process's exit code. `started`, when given, is called once
// the shell has started (its window shows and the library is being read).
int runProgram(const std::function<void(ShellApplication&)>& started = {});

} // namespace velmora

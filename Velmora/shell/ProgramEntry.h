#pragma once
// The whole program after the application object exists: the one-instance
// guard, the shell and every quit route, then the event loop. main() only
// makes the application object and calls this.

#include "Velmora/shell/ModelServiceSetup.h"
#include "Velmora/shell/SyncServiceSetup.h"

#include <functional>

namespace velmora {

class ShellApplication;

// Returns the process's exit code. `started`, when given, is called once
// the shell has started (its window shows and the library is being read).
// `model` and `sync` are left at their defaults by main(); tests of the whole
// program set them. Link previews are fetched from the web only when main()
// asks: a test's program never reaches outside the machine, and fetches from
// this machine only when it says so (`fetchPrivateLinkPreviews`).
int runProgram(const std::function<void(ShellApplication&)>& started = {}, ModelServiceSetup model = {},
               SyncServiceSetup sync = {}, bool fetchLinkPreviews = false, bool fetchPrivateLinkPreviews = false);

} // namespace velmora

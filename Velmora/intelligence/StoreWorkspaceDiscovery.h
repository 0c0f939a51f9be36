#pragma once
// Workspace discovery for the store's shown canvas: it reads the store,
// places suggestions through it, asks the intelligence object (once any
// index preparation has ended) and follows the store's changes: switching
// workspace or leaving the canvas cancels; a change of the library or the
// session, or a browser page or the task list coming or going, schedules.
// Its cache file sits beside the library.

#include "Velmora/intelligence/WorkspaceDiscovery.h"

#include <chrono>
#include <memory>

namespace velmora {

class AppStore;
class Intelligence;

std::unique_ptr<WorkspaceDiscovery> makeStoreWorkspaceDiscovery(AppStore& store, Intelligence* intelligence,
                                                                std::chrono::milliseconds delay);

} // namespace velmora

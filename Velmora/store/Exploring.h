#pragma once
// Exploring shows a thought or a block in context: the store opens the
// workspace that already holds it (workspaceForExploring) or starts a new
// exploring workspace around it: an ordinary workspace, not yet saved,
// centred on the writing with what it is linked to arranged around it, and
// titled after it (made unique). Starting records no undo step and no
// activity: the workspace enters the library through plain assignments and
// the debounced save, and the leave check later asks whether to keep it once
// the user has shaped it.
//
// Unavailable writing does nothing; a refused leave check stops before
// anything changes. A read-only library starts no workspace (opening an
// existing one still works, as navigation). GUI thread only.

#include "Velmora/store/ContentOpening.h"

#include "core/model/ContentRef.h"

namespace velmora {

class AppStore;

// Opens the best workspace for the writing, selecting its card there, or
// starts a new one.
void explore(AppStore& store, OpeningContext& context, const ContentRef& ref);

// Starts and opens a new exploring workspace around the writing.
void startWorkspace(AppStore& store, OpeningContext& context, const ContentRef& ref);

} // namespace velmora

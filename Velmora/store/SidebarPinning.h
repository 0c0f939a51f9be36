#pragma once
// What the sidebar changes in its own memory: pinning a saved workspace on
// this desktop (pins are not library content: not synchronised, not undone)
// and folding its sections. Both are stored with the interface state.
// GUI thread only.

#include <QString>

namespace velmora {

class AppStore;

// Pins a saved, untrashed workspace at the end of the pinned list (and
// unfolds the "pinned" section so the pin shows), or unpins it (every
// occurrence). Allowed while the library is read-only.
void toggleWorkspacePin(AppStore& store, const QString& workspaceID);

// Folds the section with this id, or unfolds it when folded.
void toggleSidebarSection(AppStore& store, const QString& sectionID);

} // namespace velmora

#pragma once
// What ends a card's drag and what opening a card does. A drag changes the
// library once, when it ends: one undoable "Move card" step that puts the
// card where it was shown plus the drag's offset, only while the library is
// writable and the same workspace's canvas is still shown with that card on
// it. Opening a card shows its thought in the editor (a Back step), keeps
// the card selected and reveals the card's block or the passage it showed.
// Every refusal is silent. GUI thread only.

#include "Velmora/canvas/scene/CanvasDragState.h"
#include "Velmora/store/ContentOpening.h"

#include <QString>

#include <optional>

namespace velmora {

class AppStore;

// Commits the drag's movement when it may, then leaves the drag idle.
void finishCanvasDrag(AppStore& store, CanvasDragState& drag, const QString& workspaceID);

void openWorkspaceThought(AppStore& store, OpeningContext& context, const ContentRef& ref,
                          const std::optional<QString>& passageID);

} // namespace velmora

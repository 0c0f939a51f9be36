#pragma once
// Making a workspace the open one and showing its canvas: a Back step
// (unless its canvas is what is shown), the leave check when another
// workspace is left, pages closed, the sidebar's recent order, the session
// and the workspace's opened date, an "opened" visit in the activity ledger,
// then the card remembered for it, and naming is asked to run. Records no
// undo step. A missing or trashed workspace opens nothing.

#include "Velmora/store/ContentOpening.h"

#include <QString>

#include <functional>

namespace velmora {

class AppStore;

// `opened` runs once the workspace shows: at once, or once the leave
// question is answered (never when the user stays).
void openWorkspace(AppStore& store, OpeningContext& context, const QString& workspaceID,
                   std::function<void()> opened = {});

} // namespace velmora

#pragma once
// The notice banner's Open: the restored workspace opened from its notice.
// What the banner offers is decided in NoticeOffers.

#include "Velmora/store/NoticeOffers.h"

#include <QString>

#include <functional>

namespace velmora {

class AppStore;

// Opens a workspace, then runs the second function once it shows (at once,
// or once the leave question is answered; never when the user stays).
using OpenRestoredWorkspace = std::function<void(const QString& workspaceID, std::function<void()> opened)>;

// Opens the workspace the notice names through `openWorkspace` (which may
// decline), and clears the notice and the offer once the session shows it.
void openRestoredWorkspace(AppStore& store, const OpenRestoredWorkspace& openWorkspace);

} // namespace velmora

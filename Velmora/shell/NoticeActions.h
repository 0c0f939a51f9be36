#pragma once
// The notice banner's Open: the restored workspace opened from its notice.
// What the banner offers is decided in NoticeOffers.

#include "Velmora/store/NoticeOffers.h"

#include <QString>

#include <functional>

namespace velmora {

class AppStore;

// Opens the workspace the notice names through `openWorkspace` (which may
// decline), and clears the notice and the offer once the session shows it.
void openRestoredWorkspace(AppStore& store, const std::function<void(const QString&)>& openWorkspace);

} // namespace velmora

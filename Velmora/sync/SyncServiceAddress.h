#pragma once
// The sync service the running program talks to, chosen once at start:
// the address in "VELMORA_SYNC_SERVICE_URL" when that is set (a service of
// the person's own), else the build's. An address the endpoint refuses is
// said in the log ("velmora.sync") and the build's service is used.

#include "core/sync/SyncServiceEndpoint.h"

#include <QString>

#include <functional>
#include <optional>

namespace velmora {

inline constexpr const char* kSyncServiceVariable = "VELMORA_SYNC_SERVICE_URL";

// `variable` reads the environment: none when the name is unset.
SyncServiceEndpoint startupSyncEndpoint(const std::function<std::optional<QString>(const char*)>& variable);

} // namespace velmora

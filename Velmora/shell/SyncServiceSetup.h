#pragma once
// Where the running program's sync service is and where its saved
// connection is kept. The program entry leaves both unset: the service that
// "VELMORA_SYNC_SERVICE_URL" names, else the build's (SyncServiceAddress.h),
// and the desktop's keyring. A test of the whole program, through an entry
// of its own, may point them at its server and store.

#include "Velmora/sync/SyncCredentialStore.h"

#include "core/sync/SyncServiceEndpoint.h"

#include <memory>
#include <optional>

namespace velmora {

struct SyncServiceSetup {
  std::optional<SyncServiceEndpoint> endpoint;
  // None: the desktop's keyring.
  std::shared_ptr<SyncCredentialStore> credentials;
};

} // namespace velmora

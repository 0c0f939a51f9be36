#pragma once
// Where the running program's sync service is and where its saved
// connection is kept. The program entry leaves both unset: the service the
// build names and the desktop's keyring. Only a test of the whole program,
// through an entry of its own, points them at its server and store; the
// shipped program reads no setting that could.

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

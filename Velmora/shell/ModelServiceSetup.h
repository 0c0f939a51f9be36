#pragma once
// Where the running program's model service is and where its key is kept.
// The program entry leaves both unset: OpenAI's address and the desktop's
// keyring. Only a test of the whole program, through an entry of its own,
// points them at its server and store; the shipped program reads no setting
// that could.

#include "Velmora/intelligence/ModelEndpoint.h"

#include <optional>

namespace velmora {

class ModelCredentialStore;

struct ModelServiceSetup {
  std::optional<ModelEndpoint> endpoint;
  // Not owned; outlives the shell. None: the desktop's keyring.
  ModelCredentialStore* credentials = nullptr;
};

} // namespace velmora

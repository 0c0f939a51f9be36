#pragma once
// Where the saved model key stands, with the secret store's status while it
// could not be read. The states are the ones the AI settings page knows.

#include "Velmora/store/ModelConnectionSeam.h"

#include <cstdint>

namespace velmora {

struct CredentialStatus {
  CredentialState state = CredentialState::restoring;
  // The secret store's status while `state` is failed.
  std::int32_t failure = 0;

  friend bool operator==(const CredentialStatus&, const CredentialStatus&) = default;
};

} // namespace velmora

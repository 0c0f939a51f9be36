#pragma once
// Where the saved model key stands, with why while it could not be read.
// The states are the ones the AI settings page knows.

#include "Velmora/store/ModelConnectionSeam.h"

namespace velmora {

struct CredentialStatus {
  CredentialState state = CredentialState::restoring;
  // Why, while `state` is failed.
  KeyringFailure failure;

  friend bool operator==(const CredentialStatus&, const CredentialStatus&) = default;
};

} // namespace velmora

#pragma once
// Where the saved model key stands: it could not be read (with the store's
// status), it is being read, it is in use, there is none, or the secret
// store holds it back.

#include <cstdint>

namespace velmora {

enum class CredentialState { failed, restoring, ready, missing, locked };

struct CredentialStatus {
  CredentialState state = CredentialState::restoring;
  // The secret store's status while `state` is failed.
  std::int32_t failure = 0;

  friend bool operator==(const CredentialStatus&, const CredentialStatus&) = default;
};

} // namespace velmora

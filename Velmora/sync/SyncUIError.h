#pragma once
// The sync engine's own failures, each a whole sentence for the user.
// Errors of the transport, the keychain or the network travel as they are.

#include <QString>

namespace velmora {

// `keychain` is the keyring refusing (locked, or access denied);
// `keyringUnavailable` is no keyring running on this computer at all.
enum class SyncUIError {
  keychain,
  differentLibrary,
  save,
  invalidData,
  reviewChanged,
  unreadableReview,
  keyringUnavailable
};

QString describe(SyncUIError error);

} // namespace velmora

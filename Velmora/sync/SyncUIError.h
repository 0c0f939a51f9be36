#pragma once
// The sync engine's own failures, each a whole sentence for the user.
// Errors of the transport, the keychain or the network travel as they are.

#include <QString>

namespace velmora {

enum class SyncUIError { keychain, differentLibrary, save, invalidData, reviewChanged, unreadableReview };

QString describe(SyncUIError error);

} // namespace velmora

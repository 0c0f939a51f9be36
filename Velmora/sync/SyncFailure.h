#pragma once
// A failure as the sync controller records it: the sentence to show and
// whether the service refused this computer's access (after which every
// later failure shows the refusal's sentence until sync stops).

#include "Velmora/sync/SyncUIError.h"
#include "Velmora/sync/transport/SyncServiceError.h"

#include <QString>

#include <optional>

namespace velmora {

struct SyncFailure {
  QString description;
  bool requiresSignIn = false;
  std::optional<SyncUIError> engine; // when it is one of the engine's own

  static SyncFailure of(SyncUIError error) { return {describe(error), false, error}; }
  static SyncFailure of(const SyncServiceError& error) { return {error.description(), error.requiresSignIn(), {}}; }
  static SyncFailure saying(QString text) { return {std::move(text), false, {}}; }

  friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
};

} // namespace velmora

#pragma once
// A failure as the sync controller records it: the sentence to show and
// whether the service refused this computer's access (after which every
// later failure shows the refusal's sentence until sync stops). The
// service's own error is kept when it is one, since account requests word
// their details by its status.

#include "Velmora/sync/SyncUIError.h"
#include "Velmora/sync/transport/SyncServiceError.h"

#include "core/sync/SyncServiceEndpoint.h"

#include <QString>

#include <optional>

namespace velmora {

struct SyncFailure {
  QString description;
  bool requiresSignIn = false;
  std::optional<SyncUIError> engine;       // when it is one of the engine's own
  std::optional<SyncServiceError> service; // when the service or the sync store failed

  static SyncFailure of(SyncUIError error) { return {describe(error), false, error, {}}; }
  static SyncFailure of(const SyncServiceError& error) {
    return {error.description(), error.requiresSignIn(), {}, error};
  }
  static SyncFailure of(SyncServiceEndpointError error) { return {describe(error), false, {}, {}}; }
  static SyncFailure saying(QString text) { return {std::move(text), false, {}, {}}; }

  bool isHttp(int status) const { return service && service->isHttp(status); }

  friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
};

} // namespace velmora

#pragma once
// What an operation that both writes versions and codes records can fail
// with: the sync data model's own error (an invalid record, a version that
// does not join) or a coding error (a record that cannot be encoded, such as
// one holding a non-finite number, or a stored text that no longer reads).
// Callers show description(); the cause stays available for tests and for
// callers that treat one kind apart.

#include "core/foundation/JsonError.h"
#include "core/sync/SyncDataError.h"

#include <QString>

#include <variant>

namespace velmora {

struct SyncError {
  std::variant<SyncDataError, JsonError> cause;

  SyncError(SyncDataError error) : cause(std::move(error)) {}
  SyncError(JsonError error) : cause(std::move(error)) {}

  // The data error, or null for a coding error.
  const SyncDataError* dataError() const { return std::get_if<SyncDataError>(&cause); }
  QString description() const;

  friend bool operator==(const SyncError&, const SyncError&) = default;
};

} // namespace velmora

/*
 * Chooses the user's sentence by error kind; only the invalid record sentence includes the key.
 */
#include "core/sync/SyncDataError.h"

namespace velmora {

QString SyncDataError::description() const {
  switch (kind) {
  case SyncDataErrorKind::invalidRecord:
    return QStringLiteral("A sync record could not be read (") + key +
           QStringLiteral("). Your local writing was kept.");
  case SyncDataErrorKind::invalidVersion:
    return QStringLiteral("A sync update has an invalid version. Your local writing was kept.");
  case SyncDataErrorKind::inconsistentVersion:
    return QStringLiteral("A sync version changed unexpectedly. Your local writing was kept.");
  }
  // Reached only when kind holds a value outside the enumerators, which gives an empty text.
  return {};
}

} // namespace velmora

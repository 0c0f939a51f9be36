#include "Velmora/sync/transport/SyncServiceError.h"

namespace velmora {

QString SyncServiceError::description() const {
  switch (kind) {
  case Kind::http:
    if (requiresSignIn())
      return QStringLiteral("The sync service no longer accepts this computer’s access. Sign in again to reconnect; "
                            "your writing is saved on this computer.");
    // Too many requests, or the service's memory for them taken: both pass.
    if (status == 429 || status == 503) return QStringLiteral("The sync service is busy. Sync will try again shortly.");
    // The service's own sentence for a full disk or a full quota.
    if (status == 507) return QStringLiteral("The sync server needs more storage for your writing.");
    return QStringLiteral("The sync service couldn’t complete the request (HTTP %1). Sync will try again.").arg(status);
  case Kind::invalidResponse:
    return QStringLiteral("The sync service sent a reply that couldn’t be read. Sync will try again.");
  case Kind::network:
    return QStringLiteral("The sync service can’t be reached. Your writing is saved on this computer.");
  case Kind::storage: return QStringLiteral("The sync store on this computer couldn’t be used (%1).").arg(detail);
  }
  return {};
}

} // namespace velmora

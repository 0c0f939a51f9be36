#pragma once
// The transport's view of delivery, cached so that reading it never waits.

#include "core/foundation/Timestamp.h"

#include <QString>

#include <optional>

namespace velmora {

struct SyncTransportStatus {
  bool connected = false;      // the last exchange reached the service and succeeded
  bool busy = false;           // an exchange carrying rows is in flight
  bool hasSynced = false;      // an exchange succeeded since connecting
  bool requiresSignIn = false; // the service refused the token; nothing more is sent
  qint64 pending = 0;          // rows written and not yet delivered
  std::optional<QString> issue;
  std::optional<Timestamp> lastSyncedAt;
  // The last exchange failed although the service answered it (busy, full
  // or failing: a status such as 429, 503 or 507), so it is not out of reach.
  bool serviceAnswered = false;

  friend bool operator==(const SyncTransportStatus&, const SyncTransportStatus&) = default;
};

} // namespace velmora

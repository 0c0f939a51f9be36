#pragma once
// What the sync controller asks of the history exchange (the activity
// ledger's own replica, exchanged on its own pace): reconcile after each
// status read that reports a connection, cancel when sync stops. The
// exchange lives with the activity screens, above this folder, so the
// controller knows it only through this interface.

#include "Velmora/sync/SyncCredential.h"

namespace velmora {

class SyncHistoryExchange {
public:
  virtual ~SyncHistoryExchange() = default;
  virtual void reconcile(const SyncCredential& credential) = 0;
  virtual void cancel() = 0;
};

} // namespace velmora

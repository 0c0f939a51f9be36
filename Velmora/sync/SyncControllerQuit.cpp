// Quitting: sync work that could race with the quit stops, and the pending
// rows get one bounded delivery.
#include "Velmora/sync/SyncController.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/sync/SyncQuitDelivery.h"
#include "Velmora/sync/WritingAssetSync.h"
#include "core/foundation/Pending.h"

namespace velmora {

Pending<void> SyncController::suspendForTermination() {
  if (history_) history_->cancel();
  assets_->stop();
  terminationSuspended_ = true;
  ++generation_;
  passCancelled_->store(true);
  passCancelled_ = std::make_shared<std::atomic<bool>>(false);
  pollingRun_.reset();
  nextTick_.reset();
  // A pass in flight ends at its next run check, after its current await.
  return passEnded();
}

Pending<void> SyncController::sendBeforeTermination() {
  if (!transport_ || !store_ || !store_->archive().sync) return fulfilled();
  std::shared_ptr<SyncRowTransport> transport = transport_;
  return SyncQuitDelivery::send(
      *store_->archive().sync, kQuitBudgetSeconds,
      [transport](std::vector<SyncRow> rows) { return transport->write(std::move(rows)); },
      [transport]() -> std::optional<std::int64_t> { return transport->status().pending; },
      SyncQuitDelivery::Timing{delays_, monotonic_, work_}, this);
}

void SyncController::resumePolling() {
  terminationSuspended_ = false;
  if (transport_ && !pollingRun_) beginPolling(generation_);
}

} // namespace velmora

/*
 * Delivers pending rows in a loop of continuations: nextBatch builds a batch on the work queue,
 * writes it, removes its keys from the private copy and calls itself until none are left, then
 * acknowledge polls the transport. A deadline timer runs beside the loop. Each ending goes through
 * finish, which sets a flag that later callbacks check before doing anything.
 */
#include "Velmora/sync/SyncQuitDelivery.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"

#include "core/foundation/Pending.h"
#include "core/sync/SyncUploadBatch.h"

#include <QObject>

#include <atomic>
#include <cmath>
#include <memory>

namespace velmora::SyncQuitDelivery {

namespace {

// One delivery: the copy it works on, its deadline, and the caller's promise,
// resolved exactly once by whichever comes first.
class DeliveryWait final : public QObject {
public:
  DeliveryWait(SyncReplica replica, Write write, Undelivered pending, Timing timing, std::chrono::milliseconds deadline,
               QObject* owner)
      : QObject(owner),
        copy_(std::move(replica)),
        write_(std::move(write)),
        pending_(std::move(pending)),
        timing_(timing),
        deadline_(deadline) {}

  Pending<void> future() { return promise_.pending(); }

  void begin(std::chrono::milliseconds budget) {
    // Armed before the first batch, so the future resolves even while a batch or a write has yet
    // to answer.
    deadlineTimer_ = timing_.delays.after(budget, [this] { finish(); });
    nextBatch();
  }

private:
  bool inTime() const { return timing_.now() < deadline_; }

  void finish() {
    if (finished_) return;
    finished_ = true;
    // The flag is shared with the batch build on the worker, which may outlive this object.
    cancelled_->store(true);
    pollTimer_.reset();
    promise_.fulfil();
    // Not from inside the timer's own action: deleted on a later turn.
    deleteLater();
  }

  void nextBatch() {
    if (finished_) return;
    if (copy_.pending.empty()) return acknowledge();
    if (!inTime()) return finish();
    using Batch = std::expected<std::vector<SyncRow>, SyncUploadBatch::BatchError>;
    auto copy = std::make_shared<const SyncReplica>(copy_);
    std::shared_ptr<std::atomic<bool>> cancelled = cancelled_;
    runOnQueue(timing_.work, [copy, cancelled]() -> Batch {
      return SyncUploadBatch::make(*copy, SyncUploadBatch::kTransportRows, SyncUploadBatch::kTransportBytes,
                                   cancelled.get());
    }).then(this, [this](Batch batch) {
      if (finished_) return;
      // An empty batch while keys are still pending would repeat without end, so it stops the
      // delivery as a failure does.
      if (!batch || batch->empty() || !inTime()) return finish();
      std::vector<QString> keys;
      keys.reserve(batch->size());
      for (const SyncRow& row : *batch) keys.push_back(row.key);
      write_(std::move(*batch)).then(this, [this, keys = std::move(keys)](SyncResult<void> written) {
        if (finished_) return;
        if (!written) return finish();
        // With 4500 pending rows and the byte limit not reached, batches of 2000, 2000 and 500
        // leave the set empty, and the next call goes on to acknowledge.
        for (const QString& key : keys) copy_.pending.remove(key);
        nextBatch();
      });
    });
  }

  void acknowledge() {
    if (finished_) return;
    if (!inTime()) return finish();
    const std::optional<std::int64_t> waiting = pending_();
    // No count means the transport can't tell, so polling on would have no end to look for.
    if (!waiting || *waiting == 0) return finish();
    pollTimer_ = timing_.delays.after(kAcknowledgementPoll, [this] { acknowledge(); });
  }

  SyncReplica copy_;
  Write write_;
  Undelivered pending_;
  Timing timing_;
  std::chrono::milliseconds deadline_;
  Promise<void> promise_;
  bool finished_ = false;
  std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<DelayedCall> deadlineTimer_;
  std::unique_ptr<DelayedCall> pollTimer_;
};

} // namespace

Pending<void> send(SyncReplica replica, double budgetSeconds, Write write, Undelivered pending, Timing timing,
                   QObject* owner) {
  if (replica.pending.empty() || !std::isfinite(budgetSeconds) || budgetSeconds <= 0) return fulfilled();
  // Rounded up, so a tiny budget such as 0.0004 s becomes 1 ms instead of 0.
  const auto budget = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(budgetSeconds * 1000)));
  // No smart pointer holds this: the object deletes itself after finish, or goes with its owner as
  // a QObject child.
  auto* wait =
      new DeliveryWait(std::move(replica), std::move(write), std::move(pending), timing, timing.now() + budget, owner);
  Pending<void> future = wait->future();
  wait->begin(budget);
  return future;
}

} // namespace velmora::SyncQuitDelivery

/*
 * Follows the store's storage error and keeps at most one delayed retry due. followError decides
 * on each change of the error whether to schedule or to reset, the delayed call doubles the wait
 * and runs retry, and the end of a retry comes back to followError.
 */
#include "Velmora/store/StorageRecovery.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"

#include <algorithm>

namespace velmora {

QString StorageRecoveryController::savedNotice() {
  return QStringLiteral("Changes saved");
}

StorageRecoveryController::StorageRecoveryController(AppStore& store, QObject* parent)
    : QObject(parent), store_(&store) {
  connect(&store, &AppStore::storageErrorChanged, this, &StorageRecoveryController::followError);
  // An error may already stand, and no signal would announce it.
  followError();
}

StorageRecoveryController::~StorageRecoveryController() = default;

bool StorageRecoveryController::canRetry() const {
  const AppStore* store = store_.data();
  return store && !store->readOnly() && store->saving().error() && !store->saving().errorIsCaptureOnly();
}

void StorageRecoveryController::followError() {
  if (canRetry()) {
    if (!due_ && !retrying_) scheduleRetry();
    return;
  }
  // Saved again (or nothing left that a retry could mend): the next failure
  // starts from the shortest wait.
  due_.reset();
  wait_ = kFirstRetry;
}

void StorageRecoveryController::scheduleRetry() {
  if (!store_) return;
  QPointer<StorageRecoveryController> self(this);
  due_ = store_->delays().after(wait_, [self] {
    if (!self) return;
    // The handle is ours until this call returns.
    std::unique_ptr<DelayedCall> task = std::move(self->due_);
    // Doubled before the outcome is known: 2, 4, 8, 16, 32, then 60 seconds, as 64 is capped.
    // Success resets it in followError.
    self->wait_ = std::min(self->wait_ * 2, kLongestRetryWait);
    self->retry();
  });
}

void StorageRecoveryController::retry() {
  AppStore* store = store_.data();
  if (!store || store->readOnly() || !store->saving().error() || retrying_) return;
  retrying_ = true;
  due_.reset();
  Q_EMIT retryingChanged(true);
  store->saving().finishPendingSave().then(this, [this](bool saved) {
    AppStore* current = store_.data();
    if (saved && current && !current->readOnly() && !current->saving().error())
      current->updateInterface([](InterfaceState& ui) { ui.notice = savedNotice(); });
    // Cleared before followError, which schedules nothing while a retry runs.
    retrying_ = false;
    Q_EMIT retryingChanged(false);
    followError();
  });
}

} // namespace velmora

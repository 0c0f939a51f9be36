// Signing this computer out: pending changes get up to 5 s, the device is
// removed from the account, the credential forgotten and sync stopped; the
// library and its replica stay.
#include "Velmora/sync/SyncController.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/sync/transport/SyncHttp.h"
#include "Velmora/sync/transport/SyncService.h"
#include "core/foundation/Pending.h"

namespace velmora {

Pending<void> SyncController::signOut() {
  if (history_) history_->cancel();
  if (busy_ || !credential_) return fulfilled();
  const SyncCredential kept = *credential_;
  setBusy(true);
  setSigningOut(true);
  setSignOutIssue(std::nullopt);

  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  auto end = [this, promise] {
    setBusy(false);
    setSigningOut(false);
    promise->fulfil();
  };
  auto fail = [this, end](const SyncFailure& failure) {
    if (failure.requiresSignIn)
      recordIssue(failure);
    else
      setSignOutIssue(QStringLiteral("Couldn’t sign out on this computer. ") + accountFailureDetail(failure));
    end();
  };
  auto signedOut = [this, end] {
    stop();
    credential_.reset();
    setDevices({});
    setCanUnlockSavedConnection(false);
    setIssue(std::nullopt);
    setSignOutIssue(std::nullopt);
    setDeviceActionFailure(std::nullopt);
    setDeviceListState({});
    setStatus(QStringLiteral("Sign in to reconnect"));
    end();
  };
  auto forget = [this, fail, signedOut] {
    std::shared_ptr<SyncCredentialStore> credentials = credentials_;
    runOnQueue(credentialWork_, [credentials] { return credentials->remove(); })
        .then(
            this,
            [fail, signedOut](std::expected<void, SyncFailure> removed) {
              if (!removed) return fail(removed.error());
              signedOut();
            },
            [fail] { fail(SyncFailure::of(SyncUIError::save)); });
  };
  auto removeDevice = [this, kept, fail, forget] {
    const std::optional<QString> path = SyncHttp::devicePath(kept.deviceID);
    if (!path) return fail(SyncFailure::of(SyncServiceError::invalidResponse()));
    using Reply = std::expected<AccountOK, SyncServiceError>;
    service(kept.token)
        .requestAs<AccountOK>(*path, "DELETE")
        .then(
            this,
            [fail, forget](Reply reply) {
              // Already signed out on the service's side: so much the better.
              if (!reply && !reply.error().isHttp(401)) return fail(SyncFailure::of(reply.error()));
              forget();
            },
            [fail] { fail(SyncFailure::of(SyncUIError::save)); });
  };

  finishPendingChanges().then(
      this,
      [this, fail, removeDevice] {
        if (!store_) return fail(SyncFailure::of(SyncUIError::save));
        store_->saving().flushAsync().then(
            this,
            [fail, removeDevice](bool saved) {
              if (!saved) return fail(SyncFailure::of(SyncUIError::save));
              removeDevice();
            },
            [fail] { fail(SyncFailure::of(SyncUIError::save)); });
      },
      [fail] { fail(SyncFailure::of(SyncUIError::save)); });
  return done;
}

Pending<void> SyncController::finishPendingChanges() {
  if (!transport_) return fulfilled();
  std::shared_ptr<SyncRowTransport> transport = transport_;
  // The drain owns polling now; the old loop's remaining work is ignored.
  pollingRun_.reset();
  nextTick_.reset();
  const std::uint64_t run = ++generation_;
  auto done = std::make_shared<Promise<void>>();
  Pending<void> future = done->pending();
  drainRound(run, std::move(transport), monotonic_() + kDrainDeadline, done);
  return future;
}

// One round: a pass, the transport's status, done or a pause of 100 ms; the
// deadline is looked at only after the pause, so a slow pass can carry the
// drain past it.
void SyncController::drainRound(std::uint64_t run, std::shared_ptr<SyncRowTransport> transport,
                                std::chrono::milliseconds deadline, std::shared_ptr<Promise<void>> done) {
  auto finish = [this, run, transport, done] {
    if (store_) (void)store_->saving().flushAsync();
    if (generation_ == run) beginPolling(run);
    done->fulfil();
  };
  tick(run).then(
      this,
      [this, run, transport, deadline, done, finish] {
        const bool delivered = transport->status().pending == 0 && store_ && store_->archive().sync &&
                               store_->archive().sync->pending.empty();
        if (delivered) return finish();
        drainPause_ = delays_.after(kDrainStep, [this, run, transport, deadline, done, finish] {
          if (monotonic_() >= deadline) return finish();
          drainRound(run, transport, deadline, done);
        });
      },
      finish);
}

} // namespace velmora

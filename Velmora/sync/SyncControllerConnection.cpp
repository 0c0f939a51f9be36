// The saved connection: restoring it without prompts, moving it to the
// service's current address, retrying a failed start and giving up refused
// access.
#include "Velmora/sync/SyncController.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "core/foundation/Pending.h"

namespace velmora {

namespace {

using Outcome = std::expected<void, SyncFailure>;

// For checks that fail before any waiting starts: the caller gets a Pending that is already
// settled.
Pending<Outcome> failedWith(SyncFailure failure) {
  return fulfilled<Outcome>(std::unexpected(std::move(failure)));
}

} // namespace

// Loads the saved credential, checks it against the service and the library, moves it to the
// current address if needed, then connects and refreshes. The promise carries no error; the result
// is in the status and the issue.
Pending<void> SyncController::restore(bool allowInteraction) {
  if (!configured() || busy_ || !store_ || store_->readOnly()) return fulfilled();
  setBusy(true);
  setRestoringSavedConnection(true);
  setWaitingForKeychain(false);
  setStatus(QStringLiteral("Restoring connection…"));
  setIssue(std::nullopt);
  // The hint appears only if restoring still lasts after kKeychainHint. connect and finish drop it
  // earlier.
  keychainHint_ = delays_.after(kKeychainHint, [this] {
    if (restoringSavedConnection_) setWaitingForKeychain(true);
  });

  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  // Every way out: the hint stops and the flags clear, in this order.
  auto finish = [this, promise] {
    keychainHint_.reset();
    setRestoringSavedConnection(false);
    setWaitingForKeychain(false);
    setBusy(false);
    promise->fulfil();
  };
  auto fail = [this, finish](const SyncFailure& failure) {
    // When start fails, connect has already set credential_, so the status asks for attention. A
    // failed load or check with no credential held asks to reconnect instead.
    setStatus(credential_ ? QStringLiteral("Sync needs attention") : QStringLiteral("Reconnect this computer"));
    recordIssue(failure);
    finish();
  };
  // The keyring has answered by now, so the hint stops before the slower steps begin.
  auto connect = [this, finish, fail](SyncCredential credential) {
    keychainHint_.reset();
    setWaitingForKeychain(false);
    persistServiceBinding().then(
        this,
        [this, finish, fail, credential](Outcome persisted) {
          if (!persisted) return fail(persisted.error());
          // Set only once the binding is persisted, the same order as in adopt.
          credential_ = credential;
          setCanUnlockSavedConnection(true);
          setRestoringSavedConnection(false);
          setWaitingForKeychain(false);
          setAccountEmail(credential.email);
          start(credential)
              .then(
                  this,
                  [this, finish, fail](Outcome started) {
                    if (!started) return fail(started.error());
                    refreshAccount().then(this, finish, finish);
                  },
                  [fail] { fail(SyncFailure::of(SyncUIError::save)); });
        },
        [fail] { fail(SyncFailure::of(SyncUIError::save)); });
  };

  std::shared_ptr<SyncCredentialStore> credentials = credentials_;
  using Loaded = std::expected<std::optional<SyncCredential>, SyncFailure>;
  runOnQueue(credentialWork_, [credentials, allowInteraction] {
    // Runs on the credential queue because the keyring may take long to answer.
    return credentials->load(allowInteraction);
  }).then(this, [this, finish, fail, connect, credentials](Loaded loaded) {
    if (!loaded) {
      // Only a saved connection the keyring holds locked can be unlocked:
      // with no keyring, or an item it can't give, there is nothing to unlock.
      if (loaded.error().engine != SyncUIError::keychain) setCanUnlockSavedConnection(false);
      return fail(loaded.error());
    }
    // Loading worked but nothing was saved. That is no failure, so it ends through finish and
    // records no issue.
    if (!*loaded) {
      setCanUnlockSavedConnection(false);
      setStatus(QStringLiteral("Sign in to reconnect"));
      setIssue(std::nullopt);
      return finish();
    }
    SyncCredential credential = **loaded;
    if (auto valid = validateServiceBinding(); !valid) return fail(valid.error());
    // recognizes also accepts older addresses of the service, which are rewritten below; any other
    // server stops here.
    if (!endpoint_.recognizes(credential.server))
      return fail(SyncFailure::of(SyncServiceEndpointError::differentService));
    // A library without a binding is refused as well as one bound to another account.
    if (!store_ || !store_->archive().sync || store_->archive().sync->binding.accountID != credential.accountID)
      return fail(SyncFailure::of(SyncUIError::differentLibrary));
    if (credential.server == endpoint_.server()) return connect(std::move(credential));
    // Saved under an older address of the service: moved to the current one.
    credential.server = endpoint_.server();
    // connect waits for this save. If it fails, the restore ends before credential_ or the
    // library's binding is changed.
    runOnQueue(credentialWork_, [credentials, credential] {
      return credentials->save(credential);
    }).then(this, [fail, connect, credential](Outcome saved) {
      if (!saved) return fail(saved.error());
      connect(credential);
    });
  });
  return done;
}

// Brings the library's binding up to the service's current address and succeeds only when the
// pending save has finished. With no binding there is nothing to do, which counts as success.
Pending<Outcome> SyncController::persistServiceBinding() {
  if (!store_ || store_->readOnly()) return failedWith(SyncFailure::of(SyncUIError::save));
  AppStore& store = *store_;
  if (!store.archive().sync) return fulfilled<Outcome>({});
  // migrate works on a copy, so a failure leaves the store's archive as it was.
  SyncReplica copy = *store.archive().sync;
  auto migrated = endpoint_.migrate(copy);
  if (!migrated) return failedWith(SyncFailure::of(migrated.error()));
  if (*migrated) {
    Archive next = store.archive();
    // Only the binding is taken from the migrated copy; the rest of the archive stays as the store
    // has it.
    next.sync->binding = copy.binding;
    store.setArchive(std::move(next));
  }
  auto promise = std::make_shared<Promise<Outcome>>();
  Pending<Outcome> future = promise->pending();
  auto answer = [promise](Outcome outcome) { promise->fulfil(std::move(outcome)); };
  // Also awaited when nothing was migrated, so success means that no earlier change is left
  // unsaved either.
  store.saving().finishPendingSave().then(
      this,
      [answer](bool saved) {
        answer(saved ? Outcome{} : Outcome(std::unexpected(SyncFailure::of(SyncUIError::save))));
      },
      [answer] { answer(std::unexpected(SyncFailure::of(SyncUIError::save))); });
  return future;
}

// Starts again with the credential already held, without asking the keyring. A failure goes to the
// status and the issue, not to the promise.
Pending<void> SyncController::retryConnection() {
  if (!canRetryConnection() || busy_ || !credential_) return fulfilled();
  // While busy_ is set, prepareReconnection returns early and can't reset the credential in the
  // middle of the start.
  setBusy(true);
  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  auto finish = [this, promise] {
    setBusy(false);
    promise->fulfil();
  };
  start(*credential_)
      .then(
          this,
          [this, finish](Outcome started) {
            if (!started) {
              setStatus(QStringLiteral("Sync needs attention"));
              recordIssue(started.error());
              return finish();
            }
            refreshAccount().then(this, finish, finish);
          },
          finish);
  return done;
}

// Returns true only when the refused credential was given up. Checking busy_ here ensures that
// prepareReconnection doesn't return early and leave the work undone.
bool SyncController::reconnectExpiredAccess() {
  if (!requiresSignIn_ || busy_ || !credential_) return false;
  prepareReconnection();
  setCanUnlockSavedConnection(false);
  return true;
}

void SyncController::prepareReconnection() {
  if (busy_) return;
  // A call to restore or retryConnection made while these fields change finds busy_ set and
  // returns, so neither can begin from a half-cleared state.
  setBusy(true);
  stop();
  // With credential_ empty, a reply still on its way to refreshAccount or revokeDevice fails its
  // current() check and is not applied.
  credential_.reset();
  setIssue(std::nullopt);
  setStatus(QStringLiteral("Reconnect this computer"));
  setDevices({});
  setDeviceListState({});
  setDeviceActionFailure(std::nullopt);
  setSignOutIssue(std::nullopt);
  setBusy(false);
}

} // namespace velmora

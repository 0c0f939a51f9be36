// The account: its e-mail and devices, removing another device, and
// completing a sign-in by binding the library to the account.
#include "Velmora/sync/SyncController.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/sync/StarterLibrary.h"
#include "Velmora/sync/transport/SyncHttp.h"
#include "Velmora/sync/transport/SyncService.h"
#include "core/foundation/Pending.h"

#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cmath>

namespace velmora {

namespace {

using AccountOutcome = std::expected<void, SyncFailure>;

// Reads result.error(), so call it only once the reply is known to hold no value.
template <class T>
SyncFailure accountFailure(const std::expected<T, SyncServiceError>& result) {
  return SyncFailure::of(result.error());
}

// QUuid::fromString gives the null UUID for text it can't parse, so malformed text and the null
// UUID itself are both turned down.
bool readsAsUuid(const QString& text) {
  return !QUuid::fromString(text).isNull();
}

} // namespace

// The returned promise carries no error: every outcome is left in the device list state, the issue
// or the account fields, and callers use the promise only to wait. While a request is already
// running, a second call returns at once, fulfilled, without waiting for the first.
Pending<void> SyncController::refreshAccount() {
  if (!credential_ || requiresSignIn_ || accountRequest_) return fulfilled();
  // The number tells a running request from an abandoned one. If request 4 is dropped by
  // revokeDevice and a refresh then starts as 5, the late reply to 4 finds 5 in accountRequest_
  // and is not applied.
  const std::uint64_t request = nextAccountRequest_++;
  accountRequest_ = request;
  devicesAwaitConnection_ = false;
  setDeviceListState({DeviceListState::Kind::loading, {}});
  // A copy, because credential_ can be reset or replaced before the reply arrives; current()
  // compares the two device ids.
  const SyncCredential asked = *credential_;

  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  // Every path ends here, or the promise would stay open. The number is cleared only if it is
  // still this request's. A list already marked loaded or failed keeps that state, since only the
  // loading kind is reset.
  auto leave = [this, request, promise] {
    if (accountRequest_ == request) accountRequest_.reset();
    if (deviceListState_.kind == DeviceListState::Kind::loading) setDeviceListState({});
    promise->fulfil();
  };
  // Applied only while this is the running request and the same device.
  auto current = [this, request, asked] {
    return accountRequest_ == request && credential_ && credential_->deviceID == asked.deviceID;
  };

  using Reply = std::expected<AccountDetails, SyncServiceError>;
  service(asked.token)
      .requestAs<AccountDetails>(QStringLiteral("v1/account"), "GET")
      .then(
          this,
          [this, leave, current, asked](Reply reply) {
            if (!current()) return leave();
            if (!reply) {
              const SyncFailure failure = accountFailure(reply);
              // Refused access concerns the whole connection, so it becomes the controller's issue
              // and the list state is cleared. Other failures stay with the device list.
              if (failure.requiresSignIn) {
                recordIssue(failure);
                setDeviceListState({});
              } else {
                // Set for network failures alone; the next refresh that gets past its opening
                // checks clears it.
                devicesAwaitConnection_ = failure.service && failure.service->kind == SyncServiceError::Kind::network;
                setDeviceListState(DeviceListState::failed(accountFailureDetail(failure)));
              }
              return leave();
            }
            setAccountEmail(reply->email);
            setDevices(reply->devices);
            setDeviceListState({DeviceListState::Kind::loaded, {}});
            // A failure shown for a device has no meaning once the new list no longer holds that
            // device.
            if (deviceActionFailure_ && std::ranges::none_of(devices_, [&](const AccountDevice& device) {
                  return device.id == deviceActionFailure_->deviceID;
                }))
              setDeviceActionFailure(std::nullopt);
            if (reply->email == asked.email) return leave();
            // The account's e-mail changed: the saved credential follows.
            SyncCredential renewed = asked;
            renewed.email = reply->email;
            // The queued work holds its own reference, so the credential store stays alive until
            // the save is done, whatever happens to the controller.
            std::shared_ptr<SyncCredentialStore> credentials = credentials_;
            runOnQueue(credentialWork_, [credentials, renewed] { return credentials->save(renewed); })
                .then(
                    this,
                    [this, leave, current, renewed](AccountOutcome saved) {
                      // accountRequest_ stays set during the save, so current() can still tell
                      // whether this request counts. When the save fails, credential_ keeps the
                      // old e-mail, and the next refresh sees the difference and tries again.
                      if (saved && current()) credential_ = renewed;
                      leave();
                    },
                    leave);
          },
          leave);
  return done;
}

// Removes another device of the account. This computer's own id, an id not in devices_ and a call
// while busy all return fulfilled with nothing sent. Success shows as a shorter device list,
// failure as deviceActionFailure_ or as the issue.
Pending<void> SyncController::revokeDevice(const AccountDevice& device) {
  if (busy_ || requiresSignIn_ || !credential_ || device.id == credential_->deviceID ||
      std::ranges::none_of(devices_, [&](const AccountDevice& listed) { return listed.id == device.id; }))
    return fulfilled();
  const std::uint64_t run = generation_;
  const SyncCredential asked = *credential_;
  setBusy(true);
  setRevokingDeviceID(device.id);
  setDeviceActionFailure(std::nullopt);
  // A refresh already under way may have been answered before the removal, and its list would
  // bring the device back. Clearing the number makes that reply be dropped, and the loading state
  // it leaves behind is reset here.
  accountRequest_.reset();
  if (deviceListState_.kind == DeviceListState::Kind::loading) setDeviceListState({});

  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  // Runs even when current() is false: this call set busy_, so it must clear it, or later
  // sign-ins, restores and removals would be turned away.
  auto finish = [this, promise] {
    setBusy(false);
    setRevokingDeviceID(std::nullopt);
    promise->fulfil();
  };
  // If generation_ moves on or the credential changes during the request, the reply may no longer
  // touch the devices or show a failure.
  auto current = [this, run, asked] {
    return generation_ == run && credential_ && credential_->deviceID == asked.deviceID;
  };
  auto failed = [this, finish, current, device](const SyncFailure& failure) {
    if (current()) {
      if (failure.requiresSignIn)
        recordIssue(failure);
      else
        setDeviceActionFailure(DeviceActionFailure{device.id, QStringLiteral("Couldn’t sign out ") + device.name +
                                                                  QStringLiteral(". ") +
                                                                  accountFailureDetail(failure)});
    }
    finish();
  };

  // An id that would be a path step names no device: nothing is sent.
  const std::optional<QString> path = SyncHttp::devicePath(device.id);
  if (!path) {
    // busy_ is already set, so the refusal goes through failed to reach finish. The promise is
    // therefore fulfilled before done is returned.
    failed(SyncFailure::of(SyncServiceError::invalidResponse()));
    return done;
  }
  using Reply = std::expected<AccountOK, SyncServiceError>;
  service(asked.token)
      .requestAs<AccountOK>(*path, "DELETE")
      .then(
          this,
          [this, finish, failed, current, device](Reply reply) {
            if (!reply) return failed(accountFailure(reply));
            if (!current()) return finish();
            // The device leaves the list right away, so the result shows even if the refresh below
            // fails.
            std::vector<AccountDevice> kept = devices_;
            std::erase_if(kept, [&](const AccountDevice& listed) { return listed.id == device.id; });
            setDevices(std::move(kept));
            // refreshAccount doesn't look at busy_, so one may have started during the DELETE.
            // With its number still set, the next call would return without asking. finish waits
            // for the new refresh, which keeps busy_ set until then.
            accountRequest_.reset();
            refreshAccount().then(this, finish, finish);
          },
          finish);
  return done;
}

// Holds busy_ while adopt does the work, then passes on adopt's outcome. A call while busy fails
// with SyncUIError::save and leaves the running operation alone.
Pending<AccountOutcome> SyncController::finishSignIn(const AccountSession& session, const QString& secret) {
  if (busy_) return fulfilled<AccountOutcome>(std::unexpected(SyncFailure::of(SyncUIError::save)));
  setBusy(true);
  setIssue(std::nullopt);
  const SyncCredential credential{endpoint_.server(), session.accountID, session.deviceID, secret, session.email};
  auto promise = std::make_shared<Promise<AccountOutcome>>();
  Pending<AccountOutcome> done = promise->pending();
  auto answer = [this, promise](AccountOutcome outcome) {
    setBusy(false);
    promise->fulfil(std::move(outcome));
  };
  // adopt sets this flag once the credential is saved. If that save fails it stays false and the
  // registration is removed; if the library flush after it fails, it is true and the registration
  // stays, because the saved credential still refers to it.
  auto kept = std::make_shared<bool>(false);
  adopt(credential, kept)
      .then(
          this,
          [this, answer, credential, kept](AccountOutcome adopted) {
            if (adopted || *kept) return answer(adopted);
            // The service registered this device at sign-in; with no credential kept
            // nobody could ever use or sign out that registration, so it goes now.
            auto told = [answer, adopted] { answer(adopted); };
            // The caller gets adopt's original failure, however the removal turns out.
            forgetUnkeptDevice(credential).then(this, told, told);
          },
          [answer] { answer(std::unexpected(SyncFailure::of(SyncUIError::save))); });
  return done;
}

// The reply is ignored and the promise is fulfilled either way. The token comes from the argument
// because adopt had not yet put this credential into credential_.
Pending<void> SyncController::forgetUnkeptDevice(const SyncCredential& credential) {
  const std::optional<QString> path = SyncHttp::devicePath(credential.deviceID);
  if (!path) return fulfilled();
  auto promise = std::make_shared<Promise<void>>();
  Pending<void> done = promise->pending();
  auto finish = [promise] { promise->fulfil(); };
  using Reply = std::expected<AccountOK, SyncServiceError>;
  service(credential.token)
      .requestAs<AccountOK>(*path, "DELETE")
      .then(
          this, [finish](const Reply&) { finish(); }, finish);
  return done;
}

// Checks everything before writing anything, then goes step by step: save the credential, flush
// the library, persist the binding, connect an unbound library, start, refresh. The first step to
// fail gives the answer and the later ones don't run.
Pending<AccountOutcome> SyncController::adopt(SyncCredential credential, std::shared_ptr<bool> kept) {
  auto fail = [](SyncFailure failure) { return fulfilled<AccountOutcome>(std::unexpected(std::move(failure))); };
  if (!store_ || store_->readOnly()) return fail(SyncFailure::of(SyncUIError::save));
  if (!readsAsUuid(credential.accountID) || !readsAsUuid(credential.deviceID))
    return fail(SyncFailure::of(SyncUIError::invalidData));
  if (auto valid = validateServiceBinding(); !valid) return fail(valid.error());
  if (credential.server != endpoint_.server()) return fail(SyncFailure::of(SyncServiceEndpointError::differentService));
  // A library already bound takes only its own account. An unbound one passes and is bound later
  // by connectLibrary.
  if (store_->archive().sync && store_->archive().sync->binding.accountID != credential.accountID)
    return fail(SyncFailure::of(SyncUIError::differentLibrary));

  auto promise = std::make_shared<Promise<AccountOutcome>>();
  Pending<AccountOutcome> done = promise->pending();
  auto answer = [promise](AccountOutcome outcome) { promise->fulfil(std::move(outcome)); };
  auto cancelled = [answer] { answer(std::unexpected(SyncFailure::of(SyncUIError::save))); };
  // credential_ is set only after the binding steps have succeeded. It stays set when start fails,
  // and retryConnection needs it there. A failed refresh doesn't undo the sign-in, so both of its
  // endings answer with success.
  auto startSyncing = [this, answer, cancelled, credential] {
    credential_ = credential;
    setAccountEmail(credential.email);
    setCanUnlockSavedConnection(true);
    start(credential)
        .then(
            this,
            [this, answer](AccountOutcome started) {
              if (!started) return answer(started);
              refreshAccount().then(
                  this, [answer] { answer({}); }, [answer] { answer({}); });
            },
            cancelled);
  };
  // For an unbound library persistServiceBinding succeeds without doing anything, and
  // connectLibrary then creates the binding. A bound library goes straight to startSyncing.
  auto bind = [this, answer, cancelled, credential, startSyncing] {
    persistServiceBinding().then(
        this,
        [this, answer, cancelled, credential, startSyncing](AccountOutcome persisted) {
          if (!persisted) return answer(persisted);
          if (!store_) return answer(std::unexpected(SyncFailure::of(SyncUIError::save)));
          if (store_->archive().sync) return startSyncing();
          connectLibrary(credential)
              .then(
                  this,
                  [answer, startSyncing](AccountOutcome connected) {
                    if (!connected) return answer(connected);
                    startSyncing();
                  },
                  cancelled);
        },
        cancelled);
  };

  std::shared_ptr<SyncCredentialStore> credentials = credentials_;
  // The credential is saved before the library is bound, so a failure here ends the sign-in with
  // no new binding made.
  runOnQueue(credentialWork_, [credentials, credential] { return credentials->save(credential); })
      .then(
          this,
          [this, answer, cancelled, bind, kept](AccountOutcome saved) {
            if (!saved) return answer(saved);
            *kept = true;
            // store_ was checked before the wait and may be gone by now, hence a new check after
            // each step that waits.
            if (!store_) return answer(std::unexpected(SyncFailure::of(SyncUIError::save)));
            store_->saving().flushAsync().then(
                this,
                [this, answer, bind](bool flushed) {
                  // Binding starts only when the flush succeeded and no edit is still waiting to
                  // be saved.
                  if (!flushed || !store_ || store_->saving().needsSave())
                    return answer(std::unexpected(SyncFailure::of(SyncUIError::save)));
                  bind();
                },
                cancelled);
          },
          cancelled);
  return done;
}

// The first connection of a library: a recovery copy beside it, then the
// library bound to the account with every record pending, written and
// installed. Edits wait meanwhile (the store is held).
Pending<AccountOutcome> SyncController::connectLibrary(SyncCredential credential) {
  // store_ is used unchecked, so the caller must have tested it in the same callback, as adopt
  // does.
  AppStore& store = *store_;
  const Archive snapshot = store.archiveIncludingViewports();
  const QString folder = QFileInfo(store.file()).absolutePath();
  const auto seconds = static_cast<qint64>(std::floor(store.clock().now().toDateTime().toSecsSinceEpoch()));
  // With the clock at 1700000000 seconds the copy is named before-sync-1700000000.json, in the
  // library's own folder.
  const QString recovery = QDir(folder).filePath(QStringLiteral("before-sync-%1.json").arg(seconds));
  const QString peer = installationPeer(store.preferences());
  const QString file = store.file();
  const bool replacing = store.saving().replacingDamagedFile();
  // answer releases this hold, so a way out that skipped answer would leave the store held. What
  // the queued work needs is copied beforehand, and its lambda never touches the store.
  store.saving().hold();

  auto promise = std::make_shared<Promise<AccountOutcome>>();
  Pending<AccountOutcome> done = promise->pending();
  // Turns null if the store is destroyed during the work, so answer then skips the release.
  QPointer<AppStore> weakStore(&store);
  auto answer = [weakStore, promise](AccountOutcome outcome) {
    if (weakStore) weakStore->saving().release();
    promise->fulfil(std::move(outcome));
  };

  using Prepared = std::expected<Archive, SyncFailure>;
  runOnQueue(work_, [snapshot, recovery, credential, peer]() -> Prepared {
    // The recovery copy comes first and is made from the unchanged snapshot. If it can't be
    // written, the library is not bound.
    if (auto copied = LibraryDisk::writeJSON(snapshot, recovery); !copied)
      return std::unexpected(SyncFailure::saying(copied.error().description()));
    Archive next = snapshot;
    if (isStarterLibrary(next)) {
      // The account's own library is not joined by an empty first thought.
      next.collection = Collection();
      // The focus could name a record of the collection just emptied.
      next.session.focused.reset();
    }
    next.sync = SyncReplica::make({credential.server, credential.accountID}, peer);
    next.collection.version = 2;
    // capture takes in the collection as it stands, so emptying it and setting its version have to
    // come before.
    if (auto captured = next.sync->capture(next.collection, nullptr); !captured)
      return std::unexpected(SyncFailure::saying(captured.error().description()));
    return next;
  }).then(this, [this, answer, file, replacing](Prepared prepared) {
    if (!prepared) return answer(std::unexpected(prepared.error()));
    auto written = std::make_shared<Promise<StorageResult<void>>>();
    Pending<StorageResult<void>> onDisk = written->pending();
    disk_.enqueue(*prepared, file, replacing,
                  [written](StorageResult<void> result) { written->fulfil(std::move(result)); });
    onDisk.then(this, [this, answer, archive = std::move(*prepared)](StorageResult<void> result) {
      // The store takes the new archive only after the file has been written. A failed write
      // leaves the store with its unbound library.
      if (!result) return answer(std::unexpected(SyncFailure::saying(result.error().description())));
      if (!store_) return answer(std::unexpected(SyncFailure::of(SyncUIError::save)));
      SavePipeline& saving = store_->saving();
      // A save scheduled earlier is no longer needed, as the file has just been written.
      saving.cancelScheduled();
      store_->setArchive(archive);
      // The file holds this archive; only view state moved meanwhile needs a save.
      saving.setNeedsSave(!(store_->archiveIncludingViewports() == archive));
      answer({});
    });
  });
  return done;
}

} // namespace velmora

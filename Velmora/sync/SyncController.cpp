/*
 * Runs a library's sync as a chain of asynchronous passes on the GUI thread. A start stops the
 * earlier run, opens a transport, requeues registers its store lacks, saves, connects and begins
 * polling. Each tick then makes one shared Pass and hands it from receiving to saving, uploading
 * and publishing, and the next tick is scheduled when that pass has ended. Continuations compare
 * the run number they captured with the current generation, so stopping needs no wait for work in
 * flight. What the passes learn goes through small setters that announce changes to the screens.
 */
#include "Velmora/sync/SyncController.h"

#include "Velmora/store/Preferences.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/QueueFutures.h"
#include "Velmora/store/WritingAssetNotifier.h"
#include "Velmora/sync/SyncReceiving.h"
#include "Velmora/sync/WritingAssetSync.h"
#include "Velmora/sync/transport/SyncService.h"
#include "Velmora/sync/transport/SyncTransport.h"

#include "core/foundation/Pending.h"
#include "core/foundation/PrivateFiles.h"
#include "core/model/Availability.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncUploadBatch.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUuid>

#include <algorithm>
#include <set>

namespace velmora {

namespace {

const QString kNeedsAttention = QStringLiteral("Sync needs attention");

} // namespace

// One pass: its run, the transport it started with, and the promise that
// tells the loop it ended (every path ends it exactly once).
struct SyncController::Pass {
  // The generation this pass began under. Once stop() raises the generation, holds(run) turns
  // false and the remaining steps just end the pass.
  std::uint64_t run = 0;
  // Kept by the pass because stop() empties transport_; a step that is still running needs the
  // object it began with.
  std::shared_ptr<SyncRowTransport> transport;
  Promise<void> done;
  bool ended = false;
  // The transport's revision as read before its rows were asked for; it becomes receivedRevision_
  // once those rows are merged.
  std::optional<std::uint64_t> revision;
  // Others waiting for this pass to end (quitting).
  std::vector<std::shared_ptr<Promise<void>>> waiters;

  // Several failure paths can reach this for the same pass, so a second call does nothing. The
  // flag is set before the promises are fulfilled, which keeps a nested call from fulfilling them
  // twice.
  void end() {
    if (ended) return;
    ended = true;
    done.fulfil();
    for (const auto& waiter : waiters) waiter->fulfil();
  }
};

// The pass is watched through a weak pointer, so one whose continuations are all gone counts as
// ended. Each caller gets a promise of its own, and a caller that finds no running pass gets one
// that is already fulfilled.
Pending<void> SyncController::passEnded() {
  std::shared_ptr<Pass> pass = passInFlight_.lock();
  if (!pass || pass->ended) return fulfilled();
  auto waiter = std::make_shared<Promise<void>>();
  pass->waiters.push_back(waiter);
  return waiter->pending();
}

SyncController::SyncController(Environment environment, QObject* parent)
    : QObject(parent),
      store_(&environment.store),
      disk_(environment.disk),
      delays_(environment.delays),
      credentials_(std::move(environment.credentials)),
      endpoint_(std::move(environment.endpoint)),
      makeTransport_(std::move(environment.makeTransport)),
      composing_(std::move(environment.composing)),
      monotonic_(std::move(environment.monotonic)),
      network_(std::make_unique<QNetworkAccessManager>()) {
  AppStore& store = environment.store;
  if (!makeTransport_) {
    makeTransport_ = [](const QString& path, const QUrl& server, const QString& token, const QString& accountID) {
      return std::make_shared<SyncTransport>(path, server, token, accountID);
    };
  }
  if (!composing_) {
    // The callable is stored and may be called after the store is gone, so it holds a weak pointer
    // and then answers that nothing is being composed.
    QPointer<AppStore> weak(&store);
    composing_ = [weak] { return weak && weak->editors().composing(); };
  }
  if (!monotonic_) {
    monotonic_ = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    };
  }
  // Made in the body, not in the initialiser list, because the default clock is filled in just
  // above and must be in place when it is passed on.
  assets_ = std::make_unique<WritingAssetSync>(monotonic_);
  connect(assets_.get(), &WritingAssetSync::writingAssetAvailable, this, [this](const QString& assetID) {
    // Views of the library waiting for the file ask for it again.
    if (store_) WritingAssetNotifier::of(*store_).announceAvailable();
    Q_EMIT writingAssetAvailable(assetID);
  });
  canUnlockSavedConnection_ = store.archive().sync.has_value();
  store.preferences().remove(QStringLiteral("syncPaused"));
  if (!store.readOnly() && store.archive().sync) {
    const QString peer = installationPeer(store.preferences());
    if (store.archive().sync->peerID != peer) {
      // Versions are always written under this installation's own id.
      Archive next = store.archive();
      next.sync->peerID = peer;
      next.sync->counter = 0;
      store.setArchive(std::move(next));
      store.saving().schedule();
    }
  }
  // Conflicts already in the library show in the sidebar from the start, without waiting for a
  // first receive.
  refreshReview();
}

// Repeats the parts of stop() that end work, but leaves out the setters, so no changed() reaches
// the screens from an object being destroyed. The cancel flag is raised here, before the members
// go, so a merge still running on the work queue can see it while that queue shuts down.
SyncController::~SyncController() {
  ++generation_;
  nextTick_.reset();
  keychainHint_.reset();
  passCancelled_->store(true);
  if (transport_) {
    transport_->disconnect();
    transport_->close();
  }
}

QString SyncController::installationPeer(Preferences& preferences) {
  const QString stored = preferences.value(QStringLiteral("syncReplicaID")).toString();
  // A stored value is kept if it reads as a non-null UUID. An empty text or one such as "abc" is
  // replaced by a new id, which is stored so that later calls return the same one.
  if (!stored.isEmpty() && !QUuid::fromString(stored).isNull()) return stored;
  const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  preferences.setValue(QStringLiteral("syncReplicaID"), made);
  return made;
}

AppStore* SyncController::store() const {
  return store_.data();
}

bool SyncController::configured() const {
  return store_ && store_->archive().sync.has_value();
}

// Called first in continuations: it tells whether the run is still current and also whether store_
// may be dereferenced.
bool SyncController::holds(std::uint64_t run) const {
  return generation_ == run && store_;
}

bool SyncController::canRetryConnection() const {
  return credential_ && !pollingRun_ && issue_ && !requiresSignIn_;
}

std::optional<SyncSidebarNotice> SyncController::sidebarNotice() const {
  if (!configured()) return std::nullopt;
  // Edits to review outrank an issue: with three review keys and a standing issue, the notice is a
  // review of 3. The issue shows once the keys are gone, as attention while a credential is held
  // and as reconnect without one.
  if (!reviewKeys_.empty())
    return SyncSidebarNotice{SyncSidebarNotice::Kind::review, static_cast<int>(reviewKeys_.size())};
  if (issue_)
    return SyncSidebarNotice{credential_ ? SyncSidebarNotice::Kind::attention : SyncSidebarNotice::Kind::reconnect, 0};
  return std::nullopt;
}

std::expected<void, SyncFailure> SyncController::validateServiceBinding() const {
  if (store_ && store_->archive().sync && !endpoint_.recognizes(store_->archive().sync->binding.server))
    return std::unexpected(SyncFailure::of(SyncServiceEndpointError::differentService));
  return {};
}

std::optional<QString> SyncController::expectedAccountID() const {
  if (!store_ || !store_->archive().sync) return std::nullopt;
  return store_->archive().sync->binding.accountID;
}

QString SyncController::accountFailureDetail(const SyncFailure& failure) {
  if (failure.service && failure.service->kind == SyncServiceError::Kind::http) {
    // What a busy or full service said, in the program's words.
    switch (failure.service->status) {
    case 429: return QStringLiteral("Wait a moment before trying again.");
    case 503: return QStringLiteral("The sync service is busy. Try again in a moment.");
    case 507: return QStringLiteral("The sync service has no room left on its disk. Try again later.");
    default: return QStringLiteral("The server couldn’t complete the request. Try again.");
    }
  }
  if (failure.service && failure.service->kind == SyncServiceError::Kind::invalidResponse)
    return QStringLiteral("The response couldn’t be read. Try again.");
  return failure.description;
}

SyncService SyncController::service(const std::optional<QString>& token) {
  return SyncService(*network_, endpoint_.url(), token);
}

// ---- published fields: assigned only on a change ----

template <class T>
void SyncController::assign(T& field, T value) {
  // Polling sets the same values about once a second, and this test keeps those repeats silent.
  // The signal follows the assignment, so a directly connected slot reads the new value, though
  // fields set later in the same step still hold their old ones.
  if (field == value) return;
  field = std::move(value);
  Q_EMIT changed();
}

void SyncController::setStatus(const QString& text) {
  assign(status_, text);
}
void SyncController::setIssue(std::optional<QString> text) {
  assign(issue_, std::move(text));
}
void SyncController::setConnected(bool connected) {
  assign(connected_, connected);
}
void SyncController::setRequiresSignIn(bool required) {
  assign(requiresSignIn_, required);
}
void SyncController::setBusy(bool busy) {
  assign(busy_, busy);
}
void SyncController::setRestoringSavedConnection(bool restoring) {
  assign(restoringSavedConnection_, restoring);
}
void SyncController::setWaitingForKeychain(bool waiting) {
  assign(waitingForKeychain_, waiting);
}
void SyncController::setLastSyncedAt(std::optional<Timestamp> at) {
  assign(lastSyncedAt_, at);
}
void SyncController::setAccountEmail(std::optional<QString> email) {
  assign(accountEmail_, std::move(email));
}
void SyncController::setDevices(std::vector<AccountDevice> devices) {
  assign(devices_, std::move(devices));
}
void SyncController::setDeviceListState(DeviceListState state) {
  assign(deviceListState_, std::move(state));
}
void SyncController::setDeviceActionFailure(std::optional<DeviceActionFailure> failure) {
  assign(deviceActionFailure_, std::move(failure));
}
void SyncController::setSignOutIssue(std::optional<QString> issue) {
  assign(signOutIssue_, std::move(issue));
}
void SyncController::setRevokingDeviceID(std::optional<QString> id) {
  assign(revokingDeviceID_, std::move(id));
}
void SyncController::setSigningOut(bool signingOut) {
  assign(signingOut_, signingOut);
}
void SyncController::setCanUnlockSavedConnection(bool can) {
  assign(canUnlockSavedConnection_, can);
}
void SyncController::setReviewIssue(std::optional<QString> issue) {
  assign(reviewIssue_, std::move(issue));
}

void SyncController::recordIssue(const SyncFailure& failure) {
  if (failure.requiresSignIn) setRequiresSignIn(true);
  // The flag decides the sentence, not this failure: after a refused access, a later network
  // failure still shows the 401 sentence, until stop() clears the flag.
  setIssue(requiresSignIn_ ? SyncServiceError::http(401).description() : failure.description);
}

// ---- review ----

void SyncController::refreshReview() {
  if (!store_ || !store_->archive().sync) {
    reviewKeys_.clear();
    Q_EMIT changed();
    return;
  }
  const Archive& archive = store_->archive();
  const SyncReplica& replica = *archive.sync;
  const Collection& library = archive.collection;
  std::set<QString> keys;
  // Conflicts and unlisted blocks share one ordered set, so a key found both ways counts once and
  // the result has a fixed order to compare with reviewKeys_.
  for (const QString& key : replica.conflicts()) keys.insert(key);

  // Blocks that no thought lists: found from the thoughts' block lists once.
  std::set<QString> listed;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    for (const QString& id : thought.blocks) listed.insert(id);
  });
  library.blocks.forEach([&](const QString& id, const Block& block) {
    if (library.trashBlocks.contains(id) || listed.contains(id)) return;
    // A standalone task is expected to have no thought, so being unlisted is normal for it.
    if (block.task && block.task->standalone) return;
    const QString key = SyncProjection::blockKey(id);
    const SyncRegister* syncRegister = replica.records.find(key);
    // A block that has no register, or whose preferred version carries no value, gives nothing to
    // review and is left out.
    if (!syncRegister) return;
    const SyncVersion* shown = preferredVersion(*syncRegister, nullptr);
    if (shown && shown->value) keys.insert(key);
  });
  std::vector<QString> sorted(keys.begin(), keys.end());
  if (sorted == reviewKeys_) return;
  reviewKeys_ = std::move(sorted);
  Q_EMIT changed();
}

// ---- starting and stopping ----

void SyncController::stop() {
  if (history_) history_->cancel();
  assets_->stop();
  // From here on, continuations of the old run fail holds(). credential_, issue_ and status_ are
  // left as they are, so the same credential can be started again after a stop.
  ++generation_;
  pollingRun_.reset();
  nextTick_.reset();
  // Work in flight holds the old flag and sees it raised; the fresh flag put in its place lets the
  // next run begin uncancelled.
  passCancelled_->store(true);
  passCancelled_ = std::make_shared<std::atomic<bool>>(false);
  setConnected(false);
  setRequiresSignIn(false);
  accountRequest_.reset();
  // The account request was just abandoned, so a list still marked as loading goes back to idle
  // instead of waiting for a reply that will not be taken up.
  if (deviceListState_.kind == DeviceListState::Kind::loading) setDeviceListState({});
  // The member is emptied before the transport is closed, so anything called during the closing
  // finds no transport in use.
  if (std::shared_ptr<SyncRowTransport> transport = std::exchange(transport_, nullptr)) {
    transport->disconnect();
    transport->close();
  }
}

Pending<std::expected<void, SyncFailure>> SyncController::start(SyncCredential credential) {
  using Started = std::expected<void, SyncFailure>;
  stop();
  // Success here means that nothing went wrong, not that polling runs: a missing or read-only
  // library ends this way with no transport opened.
  if (!store_ || store_->readOnly()) return fulfilled<Started>({});
  AppStore& store = *store_;

  const QString folder = QDir(QFileInfo(store.file()).absolutePath()).filePath(QStringLiteral("Sync"));
  if (!PrivateFiles::makeFolders(folder))
    return fulfilled<Started>(std::unexpected(SyncFailure::saying(QStringLiteral(
        "The folder “Sync” beside the library couldn’t be made. Your writing is saved on this computer."))));
  const QString path = SyncTransport::storePath(store.file(), credential.accountID);
  std::shared_ptr<SyncRowTransport> transport =
      makeTransport_(path, endpoint_.url(), credential.token, credential.accountID);
  transport_ = transport;
  // Held before the connection is tried, so a start that fails later leaves the credential in
  // place for another attempt.
  credential_ = credential;
  // With both marks cleared, the first pass of this run asks the transport for all rows, not just
  // those after a revision.
  receivedRevision_.reset();
  receivedInitialRows_ = false;
  // Must be read after stop(), which raises the generation; an earlier value would make each
  // continuation below look outdated.
  const std::uint64_t run = generation_;

  auto promise = std::make_shared<Promise<Started>>();
  Pending<Started> future = promise->pending();
  auto finish = [promise](Started result) { promise->fulfil(std::move(result)); };

  auto connect = [this, run, transport, finish] {
    transport->connect().then(this, [this, run, finish](SyncResult<void> connected) {
      // A run replaced in the meantime finishes as a success, so its caller shows no failure for a
      // connection that was given up.
      if (!holds(run)) return finish({});
      if (!connected) return finish(std::unexpected(SyncFailure::of(connected.error())));
      setStatus(QStringLiteral("Connecting…"));
      setIssue(std::nullopt);
      beginPolling(run);
      finish({});
    });
  };
  transport->keys().then(this, [this, run, finish, connect](SyncResult<std::vector<QString>> keys) {
    if (!holds(run)) return finish({});
    if (!keys) return finish(std::unexpected(SyncFailure::of(keys.error())));
    // Registers the store file lost (or never had) are delivered again.
    if (store_->archive().sync) {
      const std::set<QString> held(keys->begin(), keys->end());
      Archive next = store_->archive();
      bool added = false;
      next.sync->records.forEach([&](const QString& key, const SyncRegister&) {
        // With registers k1, k2 and k3, a store file holding k1 and a pending set holding k2, only
        // k3 is added.
        if (held.contains(key) || next.sync->pending.contains(key)) return;
        next.sync->pending.insert(key);
        added = true;
      });
      if (added) store_->setArchive(std::move(next));
    }
    // The library is written before the transport connects. If that save fails, the start fails
    // with the save sentence and no polling begins.
    if (!store_->saving().needsSave()) return connect();
    store_->saving().flushAsync().then(
        this,
        [this, run, connect, finish](bool saved) {
          if (!holds(run)) return finish({});
          if (!saved) return finish(std::unexpected(SyncFailure::of(SyncUIError::save)));
          connect();
        },
        [finish] { finish(std::unexpected(SyncFailure::of(SyncUIError::save))); });
  });
  return future;
}

// ---- the loop ----

void SyncController::beginPolling(std::uint64_t run) {
  // While quitting is under way the start can still report success, but no loop runs and polling()
  // stays false.
  if (terminationSuspended_) return;
  pollingRun_ = run;
  // The zero delay puts the first pass on a later turn. Its successor is scheduled when its future
  // resolves, which is what keeps passes from overlapping.
  nextTick_ = delays_.after(std::chrono::milliseconds(0), [this, run] {
    if (!holds(run)) return;
    tick(run).then(this, [this, run] { scheduleNext(run); });
  });
}

void SyncController::scheduleNext(std::uint64_t run) {
  // The run can still be current while polling has been switched off, so pollingRun_ is tested as
  // well as the generation.
  if (!holds(run) || pollingRun_ != run || terminationSuspended_) return;
  // The interval counts from the end of a pass: one that takes 3 s is followed by the next 1 s
  // later, so their starts lie 4 s apart.
  nextTick_ = delays_.after(kPollInterval, [this, run] {
    if (!holds(run)) return;
    tick(run).then(this, [this, run] { scheduleNext(run); });
  });
}

Pending<void> SyncController::tickNow() {
  if (!transport_) return fulfilled();
  return tick(generation_);
}

Pending<void> SyncController::tick(std::uint64_t run) {
  auto pass = std::make_shared<Pass>();
  pass->run = run;
  pass->transport = transport_;
  Pending<void> done = pass->done.pending();
  passInFlight_ = pass;
  if (!pass->transport || !store_ || store_->readOnly()) {
    pass->end();
    return done;
  }
  AppStore& store = *store_;
  // A library that could not be written is retried before anything new is merged into it. An error
  // from the capture alone does not hold up the pass.
  if (store.saving().error() && !store.saving().errorIsCaptureOnly()) {
    store.saving().flushAsync().then(
        this,
        [this, pass](bool saved) {
          if (saved) return receiveStep(pass);
          if (holds(pass->run)) failPass(pass, SyncFailure::of(SyncUIError::save));
          // Ends the pass of a replaced run, for which failPass was skipped; after failPass this
          // second call has no effect.
          pass->end();
        },
        [pass] { pass->end(); });
    return done;
  }
  receiveStep(pass);
  return done;
}

void SyncController::failPass(const std::shared_ptr<Pass>& pass, const SyncFailure& failure) {
  // A replaced run must not show its failure, yet its pass still has to end, or whoever waits for
  // it would wait forever.
  if (holds(pass->run)) {
    setStatus(kNeedsAttention);
    recordIssue(failure);
  }
  pass->end();
}

void SyncController::receiveStep(const std::shared_ptr<Pass>& pass) {
  if (!holds(pass->run)) return pass->end();
  AppStore& store = *store_;
  // Read before the rows are requested: a row arriving after this moves the revision again, so the
  // next pass is due and picks it up. Reading it afterwards could mark such a row as received.
  pass->revision = pass->transport->dataRevision();
  const bool due =
      !(pass->revision && receivedInitialRows_ && receivedRevision_ && *pass->revision == *receivedRevision_);
  const bool quiet = store.clock().now().secondsSince(store.transactions().lastLocalEdit()) > kEditQuietSeconds;
  // Holding back skips the merge but still saves and uploads. receivedRevision_ stays as it was,
  // so an edit 0.3 s ago merely moves the receive to a later pass. A transport at revision 7 after
  // receiving 7 is not due; at 8, or with no revision, it is.
  if (!due || !quiet || composing_()) return saveThenUpload(pass);

  // Copied because stop() replaces the member: the merge must watch the flag of its own run, not
  // the fresh one of the next.
  std::shared_ptr<std::atomic<bool>> cancelled = passCancelled_;
  // After the first receive since starting, only what changed since.
  const std::optional<std::uint64_t> since = receivedInitialRows_ ? receivedRevision_ : std::optional<std::uint64_t>();
  pass->transport->rows(since).then(
      this,
      [this, pass, cancelled](SyncResult<std::vector<SyncRow>> rows) {
        if (!holds(pass->run)) return pass->end();
        if (!rows) return failPass(pass, SyncFailure::of(rows.error()));
        SyncReceiving receiving{*store_, disk_, work_, composing_};
        receiving.receive(std::move(*rows), cancelled)
            .then(
                this,
                [this, pass](std::expected<bool, SyncFailure> received) {
                  if (!holds(pass->run)) return pass->end();
                  if (!received) return failPass(pass, received.error());
                  // Neither merged nor failed: the pass ends with no message and without recording
                  // the revision, so a later pass asks for the same rows again.
                  if (!*received) return pass->end();
                  receivedRevision_ = pass->revision;
                  receivedInitialRows_ = true;
                  // Comes before publishing, so the status text counts the conflicts this merge
                  // brought.
                  refreshReview();
                  saveThenUpload(pass);
                },
                [pass] { pass->end(); });
      },
      [pass] { pass->end(); });
}

void SyncController::saveThenUpload(const std::shared_ptr<Pass>& pass) {
  if (!holds(pass->run)) return pass->end();
  if (!store_->saving().needsSave()) return upload(pass);
  store_->saving().flushAsync().then(
      this,
      [this, pass](bool saved) {
        // No message is shown here; a save error that still stands is retried, and reported if
        // need be, at the head of the next tick.
        if (!saved || !holds(pass->run)) return pass->end();
        upload(pass);
      },
      [pass] { pass->end(); });
}

void SyncController::upload(const std::shared_ptr<Pass>& pass) {
  if (!store_->archive().sync) return pass->end();
  if (store_->archive().sync->pending.empty()) return publish(pass);
  using Batch = std::expected<std::vector<SyncRow>, SyncUploadBatch::BatchError>;
  // A copy (O(1)): the registers the batch is made from, to compare after writing.
  auto made = std::make_shared<const SyncReplica>(*store_->archive().sync);
  auto afterWrite = [this, pass, made](std::vector<QString> keys, SyncResult<void> written) {
    if (!holds(pass->run)) return pass->end();
    // The pending set has not been touched yet, so the keys of a failed write remain and are sent
    // again by a later pass.
    if (!written) return failPass(pass, SyncFailure::of(written.error()));
    if (store_->archive().sync) {
      // Taken from the archive as it is now, not from the copy the batch was made from, so edits
      // made during the write are kept.
      Archive next = store_->archive();
      bool removed = false;
      for (const QString& key : keys) {
        const SyncRegister* was = made->records.find(key);
        const SyncRegister* is = next.sync->records.find(key);
        // Edited again while the batch was written: it stays pending.
        const bool unchanged = (!was && !is) || (was && is && *was == *is);
        // remove() must stand first: with the operands swapped, the first successful removal would
        // short-circuit the rest and leave their keys pending.
        if (unchanged) removed = next.sync->pending.remove(key) || removed;
      }
      if (removed) store_->setArchive(std::move(next));
    }
    // Until this is saved, the library file still lists the written keys as pending, and they
    // would be sent again after a restart.
    store_->saving().flushAsync().then(
        this,
        [this, pass](bool saved) {
          if (!saved || !holds(pass->run)) return pass->end();
          publish(pass);
        },
        [pass] { pass->end(); });
  };
  // The batch is built off the GUI thread from the copy, which later edits do not touch. One pass
  // writes one batch: leaving the byte limit aside, 5000 pending rows at 2000 a batch take three
  // passes.
  runOnQueue(work_,
             [made]() -> Batch {
               return SyncUploadBatch::make(*made, SyncUploadBatch::kTransportRows, SyncUploadBatch::kTransportBytes);
             })
      .then(
          this,
          [this, pass, afterWrite](Batch batch) {
            if (!holds(pass->run)) return pass->end();
            if (!batch) return failPass(pass, SyncFailure::saying(batch.error().message));
            if (batch->empty()) return publish(pass);
            // The keys are copied out first because the rows are moved into the write, and
            // afterWrite needs to know which keys were sent.
            std::vector<QString> keys;
            keys.reserve(batch->size());
            for (const SyncRow& row : *batch) keys.push_back(row.key);
            pass->transport->write(std::move(*batch))
                .then(
                    this,
                    [afterWrite, keys = std::move(keys)](SyncResult<void> written) mutable {
                      afterWrite(std::move(keys), std::move(written));
                    },
                    [pass] { pass->end(); });
          },
          [pass] { pass->end(); });
}

void SyncController::publish(const std::shared_ptr<Pass>& pass) {
  if (!holds(pass->run)) return pass->end();
  const SyncTransportStatus status = pass->transport->status();
  setConnected(status.connected);
  setLastSyncedAt(status.lastSyncedAt);
  if (status.connected && credential_) {
    assets_->reconcile(*store_, *credential_, store_->revisions().collection);
    if (history_) history_->reconcile(*credential_);
  }
  // A pass can raise this flag but not lower it; stop() does that, so one good status does not
  // hide a refused access.
  if (status.requiresSignIn || assets_->requiresSignIn()) setRequiresSignIn(true);
  // Without a refusal, the transport's issue comes before that of the attachments, and when
  // neither has one the earlier issue is cleared.
  if (requiresSignIn_)
    setIssue(SyncServiceError::http(401).description());
  else
    setIssue(status.issue ? status.issue : assets_->issue());

  const std::optional<SyncReplica>& replica = store_->archive().sync;
  QString text;
  // The first matching case wins, so what the person has to act on hides progress: one review key
  // reads "1 edit to review" even while files are transferring.
  if (!reviewKeys_.empty()) {
    const auto count = reviewKeys_.size();
    text =
        QString::number(count) + (count == 1 ? QStringLiteral(" edit to review") : QStringLiteral(" edits to review"));
  } else if (requiresSignIn_) {
    text = QStringLiteral("Sign in to reconnect");
  } else if (assets_->needsAttention()) {
    // The files wait for room on the service, which only the person can make.
    text = QStringLiteral("Sync needs attention");
  } else if (assets_->transferring()) {
    text = QStringLiteral("Syncing files…");
  } else if (status.connected && status.hasSynced && !status.busy && status.pending == 0 && replica &&
             replica->pending.empty()) {
    // Both sides must be empty: the transport has nothing left to deliver and the replica has no
    // key left to hand over. A single edit made during the pass is enough to show "Syncing…"
    // instead.
    text = QStringLiteral("Up to date");
  } else if (!status.connected && !status.busy && status.serviceAnswered) {
    // The service answered, busy or full: the pass failed, it isn't offline.
    text = QStringLiteral("Sync needs attention");
  } else if (!status.connected && !status.busy) {
    // The service gave no answer at all; the case above takes the failures in which it did.
    text = QStringLiteral("Offline · saved on this computer");
  } else {
    text = QStringLiteral("Syncing…");
  }
  setStatus(text);
  // A device list that failed for lack of the service is loaded again by the first pass that finds
  // it connected.
  if (status.connected && devicesAwaitConnection_ && deviceListState_.kind == DeviceListState::Kind::failed)
    refreshAccount();
  pass->end();
}

} // namespace velmora

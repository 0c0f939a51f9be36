#pragma once
// The one owner of account sync while a library is open: the credential in
// use, the open transport, the polling loop, and the state the screens show
// (status line, issue sentence, sign-in requirement, connection, review
// keys, last sync). It lives on the GUI thread; work that may block (the
// credential store, merging received rows, building upload batches) runs on
// its own queue and comes back as continuations.
//
// Runs. `generation` identifies the current polling run; stop() and every
// start replace it, and each step of a pass tests it again after every
// await, so a late result changes nothing and shows nothing.
//
// One pass (tick), in order: retry a failed save; receive when due (the
// transport's revision moved, it has none, or nothing was received since
// connecting) and not held back (a local edit in the last 0.65 s, or text
// being composed); save; build one upload batch from a copy of the replica
// (at most 2000 rows and 6,000,000 bytes) and write it, then drop from
// `pending` each written key whose register did not change meanwhile; save;
// read the transport's status; reconcile the history exchange; publish.
// Passes follow each other a second apart (on the injected delays), never
// overlapping.
//
// Published fields are assigned only when their value changes, and each
// change is announced by changed().

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/sync/SyncCredential.h"
#include "Velmora/sync/SyncCredentialStore.h"
#include "Velmora/sync/SyncFailure.h"
#include "Velmora/sync/SyncHistoryExchange.h"
#include "Velmora/sync/transport/SyncRowTransport.h"

#include "core/foundation/Timestamp.h"
#include "core/storage/TaskQueue.h"
#include "core/sync/SyncServiceEndpoint.h"
#endif

#include <QPointer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AppStore;
class DelayedCall;
class DelayedCalls;
class LibraryDisk;

class SyncController final : public QObject {
  Q_OBJECT

public:
  using TransportFactory = std::function<std::shared_ptr<SyncRowTransport>(
      const QString& path, const QUrl& server, const QString& token, const QString& accountID)>;

  static constexpr std::chrono::milliseconds kPollInterval{1000};
  static constexpr double kEditQuietSeconds = 0.65;

  struct Environment {
    AppStore& store;
    LibraryDisk& disk;
    DelayedCalls& delays;
    std::shared_ptr<SyncCredentialStore> credentials;
    SyncServiceEndpoint endpoint;
    TransportFactory makeTransport;
    // Whether the window holds marked (input-method) text; by default, any
    // of the store's open editors composing.
    std::function<bool()> composing = {};
  };

  explicit SyncController(Environment environment, QObject* parent = nullptr);
  ~SyncController() override;

  // ---- published state ----
  const QString& status() const { return status_; }
  const std::optional<QString>& issue() const { return issue_; }
  bool requiresSignIn() const { return requiresSignIn_; }
  bool busy() const { return busy_; }
  bool connected() const { return connected_; }
  const std::vector<QString>& reviewKeys() const { return reviewKeys_; }
  const std::optional<Timestamp>& lastSyncedAt() const { return lastSyncedAt_; }
  const std::optional<SyncCredential>& credential() const { return credential_; }
  bool configured() const;
  bool polling() const { return pollingRun_.has_value(); }

  void setHistoryExchange(SyncHistoryExchange* exchange) { history_ = exchange; }

  // Loads the saved credential without any prompt and starts syncing when
  // it belongs to this library's account (a library never connected, or a
  // credential of another account, starts nothing).
  void restore();
  // Opens the transport for `credential` (stopping any earlier one) and
  // starts polling; the future tells whether it started.
  QFuture<std::expected<void, SyncFailure>> start(SyncCredential credential);
  void stop();

  // Quitting: polling stops and no pass starts until resumePolling().
  void suspendForTermination();
  void resumePolling();

  // Recomputes the review keys (conflicts and live blocks no thought holds).
  void refreshReview();

  // One pass now, for tests and for draining: resolves when it ended.
  QFuture<void> tickNow();

Q_SIGNALS:
  void changed();

private:
  struct Pass;
  bool holds(std::uint64_t run) const;
  void beginPolling(std::uint64_t run);
  void scheduleNext(std::uint64_t run);
  QFuture<void> tick(std::uint64_t run);
  void failPass(const std::shared_ptr<Pass>& pass, const SyncFailure& failure);
  void receiveStep(const std::shared_ptr<Pass>& pass);
  void saveThenUpload(const std::shared_ptr<Pass>& pass);
  void upload(const std::shared_ptr<Pass>& pass);
  void publish(const std::shared_ptr<Pass>& pass);
  void recordIssue(const SyncFailure& failure);

  void setStatus(const QString& text);
  void setIssue(std::optional<QString> text);
  void setConnected(bool connected);
  void setRequiresSignIn(bool required);
  void setBusy(bool busy);
  void setLastSyncedAt(std::optional<Timestamp> at);

  QPointer<AppStore> store_;
  LibraryDisk& disk_;
  DelayedCalls& delays_;
  std::shared_ptr<SyncCredentialStore> credentials_;
  SyncServiceEndpoint endpoint_;
  TransportFactory makeTransport_;
  std::function<bool()> composing_;
  SyncHistoryExchange* history_ = nullptr;

  QString status_ = QStringLiteral("Not connected");
  std::optional<QString> issue_;
  bool requiresSignIn_ = false;
  bool busy_ = false;
  bool connected_ = false;
  std::vector<QString> reviewKeys_;
  std::optional<Timestamp> lastSyncedAt_;

  std::optional<SyncCredential> credential_;
  std::shared_ptr<SyncRowTransport> transport_;
  std::uint64_t generation_ = 1;
  std::optional<std::uint64_t> pollingRun_;
  std::unique_ptr<DelayedCall> nextTick_;
  bool passRunning_ = false;
  std::optional<std::uint64_t> receivedRevision_;
  bool receivedInitialRows_ = false;
  bool terminationSuspended_ = false;
  std::shared_ptr<std::atomic<bool>> passCancelled_ = std::make_shared<std::atomic<bool>>(false);

  // Merges and batches; declared last so it stops first.
  TaskQueue work_{1};
};

} // namespace velmora

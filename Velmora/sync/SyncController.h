#pragma once
// The one owner of account sync while a library is open: the credential in
// use, the open transport, the polling loop, attachment transfer, the
// history exchange, and every piece of sync state the screens show. It
// lives on the GUI thread; work that may block (the credential store,
// merging received rows, building upload batches, writing the library)
// runs on its own queues and comes back as continuations, always on a later
// turn of the event loop.
//
// Runs. `generation` identifies the current polling run; stop(), every
// start, the drain before signing out and suspending for quit replace it,
// and each step of a pass tests it again after every await, so a late
// result changes nothing and shows nothing.
//
// One pass (tick), in order: retry a failed save; receive when due (the
// transport's revision moved, it has none, or nothing was received since
// connecting) and not held back (a local edit in the last 0.65 s, or text
// being composed); save; build one upload batch from a copy of the replica
// (at most 2000 rows and 6,000,000 bytes) and write it, then drop from
// `pending` each written key whose register did not change meanwhile; save;
// read the transport's status; reconcile attachment transfer and the
// history exchange; publish. Passes follow each other a second apart (on
// the injected delays), never overlapping.
//
// Account operations (restore, retry, reconnection, sign-in completion,
// device removal, sign-out) are serialised by `busy`: each does nothing, or
// fails with the save sentence, while another runs. Failures end as
// published sentences, never as alerts.
//
// Published fields are assigned only when their value changes, and each
// change is announced by changed().

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/sync/AccountRecords.h"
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

class QNetworkAccessManager;

namespace velmora {

class AppStore;
class DelayedCall;
class DelayedCalls;
class LibraryDisk;
class Preferences;
class SyncService;
class WritingAssetSync;

// What the sidebar's sync row points at.
struct SyncSidebarNotice {
  enum class Kind { review, reconnect, attention };
  Kind kind = Kind::attention;
  int reviewCount = 0; // review only, at least 1
  friend bool operator==(const SyncSidebarNotice&, const SyncSidebarNotice&) = default;
};

class SyncController final : public QObject {
  Q_OBJECT

public:
  using TransportFactory = std::function<std::shared_ptr<SyncRowTransport>(
      const QString& path, const QUrl& server, const QString& token, const QString& accountID)>;
  // A monotonic clock (quit delivery and the sign-out drain measure by it).
  using Monotonic = std::function<std::chrono::milliseconds()>;

  static constexpr std::chrono::milliseconds kPollInterval{1000};
  static constexpr double kEditQuietSeconds = 0.65;
  static constexpr std::chrono::milliseconds kKeychainHint{3000};
  static constexpr std::chrono::milliseconds kDrainDeadline{5000};
  static constexpr std::chrono::milliseconds kDrainStep{100};
  static constexpr double kQuitBudgetSeconds = 0.4;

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
    // The steady clock by default; tests pair it with manual delays.
    Monotonic monotonic = {};
  };

  struct DeviceListState {
    enum class Kind { idle, loading, loaded, failed };
    Kind kind = Kind::idle;
    QString detail; // failed only
    static DeviceListState failed(QString detail) { return {Kind::failed, std::move(detail)}; }
    friend bool operator==(const DeviceListState&, const DeviceListState&) = default;
  };
  struct DeviceActionFailure {
    QString deviceID;
    QString message;
    friend bool operator==(const DeviceActionFailure&, const DeviceActionFailure&) = default;
  };

  explicit SyncController(Environment environment, QObject* parent = nullptr);
  ~SyncController() override;

  // ---- published state ----
  const QString& status() const { return status_; }
  const std::optional<QString>& issue() const { return issue_; }
  bool requiresSignIn() const { return requiresSignIn_; }
  bool busy() const { return busy_; }
  bool restoringSavedConnection() const { return restoringSavedConnection_; }
  bool waitingForKeychain() const { return waitingForKeychain_; }
  bool connected() const { return connected_; }
  const std::vector<QString>& reviewKeys() const { return reviewKeys_; }
  const std::optional<QString>& reviewIssue() const { return reviewIssue_; }
  void setReviewIssue(std::optional<QString> issue);
  const std::optional<Timestamp>& lastSyncedAt() const { return lastSyncedAt_; }
  const std::optional<QString>& accountEmail() const { return accountEmail_; }
  const std::vector<AccountDevice>& devices() const { return devices_; }
  const DeviceListState& deviceListState() const { return deviceListState_; }
  const std::optional<DeviceActionFailure>& deviceActionFailure() const { return deviceActionFailure_; }
  const std::optional<QString>& signOutIssue() const { return signOutIssue_; }
  const std::optional<QString>& revokingDeviceID() const { return revokingDeviceID_; }
  bool signingOut() const { return signingOut_; }
  bool canUnlockSavedConnection() const { return canUnlockSavedConnection_; }

  // ---- derived ----
  const std::optional<SyncCredential>& credential() const { return credential_; }
  const SyncServiceEndpoint& endpoint() const { return endpoint_; }
  // The library holds a sync replica (whatever the credential).
  bool configured() const;
  // A credential is held, no polling loop runs, an issue stands and the
  // service did not refuse the access.
  bool canRetryConnection() const;
  std::optional<SyncSidebarNotice> sidebarNotice() const;
  bool polling() const { return pollingRun_.has_value(); }
  // Fails with the different-service sentence when the library's replica is
  // bound to a server the endpoint does not recognise.
  std::expected<void, SyncFailure> validateServiceBinding() const;
  // The account the library is bound to, if it was ever connected.
  std::optional<QString> expectedAccountID() const;
  // "Wait a moment …" for 429, what a busy (503) or full (507) service
  // said, "The server couldn’t complete …" for any other status, "The
  // response couldn’t be read …" for an unreadable reply, otherwise the
  // failure's own words.
  static QString accountFailureDetail(const SyncFailure& failure);

  // The library the controller works for (gone once the store is) and the
  // disk it writes through.
  AppStore* store() const;
  LibraryDisk& disk() const { return disk_; }

  void setHistoryExchange(SyncHistoryExchange* exchange) { history_ = exchange; }
  // Attachment files, reconciled after each status read.
  WritingAssetSync& writingAssets() const { return *assets_; }

  // ---- the saved connection ----
  // Loads the saved credential (without any prompt unless allowed) and
  // starts syncing when it belongs to this library's account and service,
  // moving a credential and binding saved under an older address of the
  // service to its current one. waitingForKeychain() turns true when the
  // keychain has not answered after 3 s.
  Pending<void> restore(bool allowInteraction = false);
  // Starts the held credential again after a failed start.
  Pending<void> retryConnection();
  // Gives up refused access so the user can sign in again: true when it did
  // (sync stopped, credential forgotten, keychain item and binding kept).
  bool reconnectExpiredAccess();

  // ---- the account ----
  // Loads the account's e-mail and devices (one request at a time).
  Pending<void> refreshAccount();
  // Removes another device from the account.
  Pending<void> revokeDevice(const AccountDevice& device);
  // Completes a sign-in: stores the credential, binds the library (the first
  // time with a recovery copy "before-sync-<secs>.json" beside it) and
  // starts syncing.
  Pending<std::expected<void, SyncFailure>> finishSignIn(const AccountSession& session, const QString& secret);
  // Drains pending changes (at most 5 s), removes this device, forgets the
  // credential and stops; the library and its replica stay.
  Pending<void> signOut();
  // Uploads what it can within 5 s and leaves polling running.
  Pending<void> finishPendingChanges();

  // ---- the loop ----
  // Opens the transport for `credential` (stopping any earlier one) and
  // starts polling; the future tells whether it started.
  Pending<std::expected<void, SyncFailure>> start(SyncCredential credential);
  void stop();
  // Recomputes the review keys (conflicts and live blocks no thought holds).
  void refreshReview();
  // One pass now, for tests: resolves when it ended.
  Pending<void> tickNow();

  // ---- quitting ----
  // Polling stops (and starts nowhere) until resumePolling(); resolves when
  // a pass in flight has ended. The transport stays open.
  Pending<void> suspendForTermination();
  // Gives the library's pending rows 0.4 s to reach the service; the
  // store's replica is not changed.
  Pending<void> sendBeforeTermination();
  // After a cancelled quit.
  void resumePolling();

Q_SIGNALS:
  void changed();
  // An attachment file arrived from the service and is in place
  // ("VelmoraWritingAssetAvailable" for the views that show attachments).
  void writingAssetAvailable(const QString& assetID);

private:
  struct Pass;
  bool holds(std::uint64_t run) const;
  // Resolves when the pass in flight (if any) has ended.
  Pending<void> passEnded();
  void beginPolling(std::uint64_t run);
  void scheduleNext(std::uint64_t run);
  Pending<void> tick(std::uint64_t run);
  void failPass(const std::shared_ptr<Pass>& pass, const SyncFailure& failure);
  void receiveStep(const std::shared_ptr<Pass>& pass);
  void saveThenUpload(const std::shared_ptr<Pass>& pass);
  void upload(const std::shared_ptr<Pass>& pass);
  void publish(const std::shared_ptr<Pass>& pass);
  void recordIssue(const SyncFailure& failure);

  Pending<std::expected<void, SyncFailure>> persistServiceBinding();
  void prepareReconnection();
  // `kept` turns true once the secret store holds the credential.
  Pending<std::expected<void, SyncFailure>> adopt(SyncCredential credential, std::shared_ptr<bool> kept);
  // Signs out a device this computer registered but holds no credential for.
  Pending<void> forgetUnkeptDevice(const SyncCredential& credential);
  Pending<std::expected<void, SyncFailure>> connectLibrary(SyncCredential credential);
  void drainRound(std::uint64_t run, std::shared_ptr<SyncRowTransport> transport, std::chrono::milliseconds deadline,
                  std::shared_ptr<Promise<void>> done);
  SyncService service(const std::optional<QString>& token);
  // This installation's peer id ("syncReplicaID", made on first use).
  static QString installationPeer(Preferences& preferences);

  void setStatus(const QString& text);
  void setIssue(std::optional<QString> text);
  void setConnected(bool connected);
  void setRequiresSignIn(bool required);
  void setBusy(bool busy);
  void setRestoringSavedConnection(bool restoring);
  void setWaitingForKeychain(bool waiting);
  void setLastSyncedAt(std::optional<Timestamp> at);
  void setAccountEmail(std::optional<QString> email);
  void setDevices(std::vector<AccountDevice> devices);
  void setDeviceListState(DeviceListState state);
  void setDeviceActionFailure(std::optional<DeviceActionFailure> failure);
  void setSignOutIssue(std::optional<QString> issue);
  void setRevokingDeviceID(std::optional<QString> id);
  void setSigningOut(bool signingOut);
  void setCanUnlockSavedConnection(bool can);
  template <class T>
  void assign(T& field, T value);

  QPointer<AppStore> store_;
  LibraryDisk& disk_;
  DelayedCalls& delays_;
  std::shared_ptr<SyncCredentialStore> credentials_;
  SyncServiceEndpoint endpoint_;
  TransportFactory makeTransport_;
  std::function<bool()> composing_;
  Monotonic monotonic_;
  SyncHistoryExchange* history_ = nullptr;
  std::unique_ptr<WritingAssetSync> assets_;
  std::unique_ptr<QNetworkAccessManager> network_;

  QString status_ = QStringLiteral("Not connected");
  std::optional<QString> issue_;
  bool requiresSignIn_ = false;
  bool busy_ = false;
  bool restoringSavedConnection_ = false;
  bool waitingForKeychain_ = false;
  bool connected_ = false;
  std::vector<QString> reviewKeys_;
  std::optional<QString> reviewIssue_;
  std::optional<Timestamp> lastSyncedAt_;
  std::optional<QString> accountEmail_;
  std::vector<AccountDevice> devices_;
  DeviceListState deviceListState_;
  std::optional<DeviceActionFailure> deviceActionFailure_;
  std::optional<QString> signOutIssue_;
  std::optional<QString> revokingDeviceID_;
  bool signingOut_ = false;
  bool canUnlockSavedConnection_ = false;

  std::optional<SyncCredential> credential_;
  std::shared_ptr<SyncRowTransport> transport_;
  std::uint64_t generation_ = 1;
  std::optional<std::uint64_t> pollingRun_;
  std::unique_ptr<DelayedCall> nextTick_;
  std::unique_ptr<DelayedCall> keychainHint_;
  std::unique_ptr<DelayedCall> drainPause_;
  std::weak_ptr<Pass> passInFlight_;
  std::optional<std::uint64_t> accountRequest_;
  std::uint64_t nextAccountRequest_ = 1;
  // The list failed for want of the service: the pass that reaches it again reloads it.
  bool devicesAwaitConnection_ = false;
  std::optional<std::uint64_t> receivedRevision_;
  bool receivedInitialRows_ = false;
  bool terminationSuspended_ = false;
  std::shared_ptr<std::atomic<bool>> passCancelled_ = std::make_shared<std::atomic<bool>>(false);

  // The credential store's calls, which may wait for the user.
  TaskQueue credentialWork_{1};
  // Merges, batches and library files; declared last so it stops first.
  TaskQueue work_{1};
};

} // namespace velmora

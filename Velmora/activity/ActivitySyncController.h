#pragma once
// The history exchange: the activity ledger's own replica travels to and
// from the sync service in one request ("POST v1/activity/exchange" with
// the pending rows and a cursor; the reply holds the rows other devices
// sent since that cursor and the next cursor).
//
// reconcile() starts a run when one is due: none running, the pacing time
// passed (15 s after the last start, 300 s after the service answered
// 404, at once after a full reply of 500 rows or a dropped merge), the
// library has a ledger and is writable. A credential of another account
// resets the cursor to "0". A run saves pending changes first, sends the
// next batch (500 rows, 1,000,000 bytes), merges the reply off the GUI
// thread, applies it only when nothing moved meanwhile (its run id, the
// account, the store's archive revision), saves, and only then keeps the
// new cursor. cancel() drops the running run and starts afresh from "0".
//
// `issue` holds the sentence for the history settings: the 404 sentence,
// the connection sentence for any other failure, none after an applied
// exchange.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/store/StoreSeams.h"
#include "Velmora/sync/SyncHistoryExchange.h"

#include "core/activity/DayCalendar.h"
#include "core/foundation/Timestamp.h"
#include "core/storage/TaskQueue.h"
#endif

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace velmora {

class AppStore;

class ActivitySyncController final : public QObject, public SyncHistoryExchange {
  Q_OBJECT

public:
  static constexpr double kPacingSeconds = 15;
  static constexpr double kNotFoundSeconds = 300;
  static constexpr int kFullReply = 500;
  static constexpr Timestamp kDistantPast{-1e300};

  ActivitySyncController(AppStore& store, std::function<DayCalendar()> calendar = {}, QObject* parent = nullptr);
  ~ActivitySyncController() override;

  void reconcile(const SyncCredential& credential) override;
  void cancel() override;

  const std::optional<QString>& issue() const { return issue_; }
  const QString& cursor() const { return cursor_; }
  bool running() const { return running_; }
  bool supported() const { return supported_; }
  Timestamp nextAttempt() const { return nextAttempt_; }

  static QString notFoundSentence() { return QStringLiteral("History sync isn’t available on this server yet."); }
  static QString offlineSentence() { return QStringLiteral("History will sync when the connection returns."); }

Q_SIGNALS:
  void issueChanged();

private:
  struct Run;
  void startRun(const std::shared_ptr<Run>& run);
  void send(const std::shared_ptr<Run>& run);
  void merge(const std::shared_ptr<Run>& run, QByteArray reply);
  void fail(const std::shared_ptr<Run>& run, const std::optional<int>& status);
  void end(const std::shared_ptr<Run>& run);
  bool current(const std::shared_ptr<Run>& run) const;
  std::optional<ActivityLedger> capturedLedgerFor(const SyncReplica& replica) const;
  void setIssue(std::optional<QString> issue);

  QPointer<AppStore> store_;
  std::function<DayCalendar()> calendar_;
  std::unique_ptr<QNetworkAccessManager> network_;
  bool running_ = false;
  std::uint64_t runID_ = 1;
  Timestamp nextAttempt_ = kDistantPast;
  QString cursor_ = QStringLiteral("0");
  std::optional<QString> account_;
  std::optional<QString> issue_;
  bool supported_ = false;
  // The ledger and baseline this controller's last applied merge left.
  std::optional<CapturedActivity> applied_;

  TaskQueue work_{1};
};

} // namespace velmora

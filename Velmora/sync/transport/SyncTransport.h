#pragma once
// The transport: one account's rows in "Sync/<accountID>.sqlite" beside the
// library, delivered to and from the sync service by polling.
//
// One worker thread owns the store file, its own network access manager and
// the polling timer; every call here posts to it and returns a future, so
// the GUI thread never waits on disk or network. write() resolves once its
// transaction committed. status() and dataRevision() are cached (a mutex
// held for a copy, an atomic) and never wait on the worker.
//
// Polling: every `pollInterval` the worker sends the dirty rows (at most
// `batchRows` and `batchBytes`, in key order) with the cursor to
// "v1/rows/exchange"; the reply's rows are joined into the store, the
// cursor kept, the rows that were sent and not written again meanwhile
// become clean, and the data revision moves when a stored state changed
// (each changed row keeps the revision it changed at, so a reader can ask
// for what changed since). A reply saying there is more, or rows still
// dirty after a batch went, asks again at once. A failure backs off 1, 2, 4 … 30 backoff units; 401
// or 403 stops every request until disconnect(). disconnect() aborts the
// request in flight; connect() never fails because the service is down.

#include "Velmora/sync/transport/SyncRowTransport.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;

namespace velmora {

struct SyncTransportOptions {
  int pollIntervalMs = 1000;
  int backoffUnitMs = 1000;
  int backoffCapMs = 30'000;
  int timeoutMs = 30'000;
  int batchRows = 500;
  // What one exchange carries at most (the first row always goes), under
  // what the service takes in one body.
  qsizetype batchBytes = 6'000'000;
};

class SyncTransportWorker;

class SyncTransport final : public SyncRowTransport {
public:
  SyncTransport(QString path, QUrl server, QString token, QString accountID, SyncTransportOptions options = {});
  ~SyncTransport() override;

  // The store file of an account in the folder "Sync" beside the library.
  static QString storePath(const QString& libraryFile, const QString& accountID);

  Pending<SyncResult<std::vector<QString>>> keys() override;
  Pending<SyncResult<void>> connect() override;
  std::optional<std::uint64_t> dataRevision() const override;
  Pending<SyncResult<std::vector<SyncRow>>> rows(std::optional<std::uint64_t> changedAfter) override;
  Pending<SyncResult<void>> write(std::vector<SyncRow> rows) override;
  SyncTransportStatus status() const override;
  void disconnect() override;
  void close() override;

  // What the worker publishes.
  struct Shared {
    std::atomic<std::uint64_t> revision{1};
    std::atomic<bool> stopped{false};
    mutable std::mutex mutex;
    SyncTransportStatus status;
  };

private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QThread> thread_;
  SyncTransportWorker* worker_ = nullptr; // lives on thread_
};

} // namespace velmora

/*
 * Passes the caller's requests to a worker object on its own thread and gives back their results
 * as pending values. Calls go through the worker's event queue, so they run one after another in
 * the order a thread made them, while status and revision are read directly from the state both
 * sides share. The stopped flag in that state bypasses the queue: it takes effect before calls
 * that are still waiting. The destructor ends the thread, and with it the worker.
 */
#include "Velmora/sync/transport/SyncTransport.h"

#include "Velmora/sync/transport/SyncTransportWorker.h"
#include "core/foundation/Pending.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace velmora {

namespace {

// Runs `work` on the worker's thread and hands its result to a future.
template <class R, class F>
Pending<R> onWorker(SyncTransportWorker* worker, F work) {
  auto promise = std::make_shared<Promise<R>>();
  Pending<R> future = promise->pending();
  QMetaObject::invokeMethod(
      worker, [promise, work = std::move(work)]() mutable { promise->fulfil(work()); }, Qt::QueuedConnection);
  return future;
}

} // namespace

SyncTransport::SyncTransport(QString path, QUrl server, QString token, QString accountID, SyncTransportOptions options)
    : shared_(std::make_shared<Shared>()), thread_(std::make_unique<QThread>()) {
  Q_UNUSED(accountID);
  thread_->setObjectName(QStringLiteral("SyncTransport"));
  worker_ = new SyncTransportWorker(std::move(path), std::move(server), std::move(token), options, shared_);
  worker_->moveToThread(thread_.get());
  // Runs the deletion on the worker's own thread, where its timer and network manager live, as
  // that thread finishes.
  QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
  thread_->start();
}

SyncTransport::~SyncTransport() {
  shared_->stopped = true;
  thread_->quit();
  thread_->wait();
}

QString SyncTransport::storePath(const QString& libraryFile, const QString& accountID) {
  // For a library at /home/w/a.lib and account 42 this gives /home/w/Sync/42.sqlite.
  return QDir(QFileInfo(libraryFile).absolutePath())
      .filePath(QStringLiteral("Sync/") + accountID + QStringLiteral(".sqlite"));
}

Pending<SyncResult<std::vector<QString>>> SyncTransport::keys() {
  return onWorker<SyncResult<std::vector<QString>>>(worker_, [w = worker_] { return w->keys(); });
}

Pending<SyncResult<void>> SyncTransport::connect() {
  // Cleared ahead of the queued call, because poll() does nothing while the flag is set. A
  // disconnect() queued earlier still runs first.
  shared_->stopped = false;
  return onWorker<SyncResult<void>>(worker_, [w = worker_] { return w->connectService(); });
}

std::optional<std::uint64_t> SyncTransport::dataRevision() const {
  return shared_->revision.load();
}

Pending<SyncResult<std::vector<SyncRow>>> SyncTransport::rows(std::optional<std::uint64_t> changedAfter) {
  return onWorker<SyncResult<std::vector<SyncRow>>>(worker_,
                                                    [w = worker_, changedAfter] { return w->rows(changedAfter); });
}

Pending<SyncResult<void>> SyncTransport::write(std::vector<SyncRow> rows) {
  return onWorker<SyncResult<void>>(worker_, [w = worker_, rows = std::move(rows)] { return w->write(rows); });
}

SyncTransportStatus SyncTransport::status() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->status;
}

void SyncTransport::disconnect() {
  // Seen by the worker at once, before the queued call reaches it.
  shared_->stopped = true;
  QMetaObject::invokeMethod(
      worker_, [w = worker_] { w->disconnectService(); }, Qt::QueuedConnection);
}

void SyncTransport::close() {
  QMetaObject::invokeMethod(
      worker_, [w = worker_] { w->closeStore(); }, Qt::QueuedConnection);
}

} // namespace velmora

#include "Velmora/intelligence/WorkspaceDiscoveryDisk.h"

#include "core/foundation/PrivateFiles.h"

#include "core/storage/TaskQueue.h"

#include <QFile>
#include <QPromise>

namespace velmora {

WorkspaceDiscoveryDisk::WorkspaceDiscoveryDisk(QString file)
    : file_(std::move(file)), queue_(std::make_unique<TaskQueue>()) {}

WorkspaceDiscoveryDisk::~WorkspaceDiscoveryDisk() { queue_.reset(); }

QFuture<WorkspaceDiscoveryBatches> WorkspaceDiscoveryDisk::read() {
  auto promise = std::make_shared<QPromise<WorkspaceDiscoveryBatches>>();
  promise->start();
  QFuture<WorkspaceDiscoveryBatches> future = promise->future();
  queue_->post([promise, file = file_] {
    QFile source(file);
    promise->addResult(source.open(QIODevice::ReadOnly) ? WorkspaceDiscoveryFile::read(source.readAll())
                                                        : WorkspaceDiscoveryBatches());
    promise->finish();
  });
  return future;
}

void WorkspaceDiscoveryDisk::write(WorkspaceDiscoveryBatches batches, std::int64_t revision) {
  queue_->post([this, batches = std::move(batches), revision] { writeNow(batches, revision); });
}

QFuture<void> WorkspaceDiscoveryDisk::idle() {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  queue_->post([promise] { promise->finish(); });
  return future;
}

bool WorkspaceDiscoveryDisk::writeNow(const WorkspaceDiscoveryBatches& batches, std::int64_t revision) {
  if (revision <= revision_) return false;
  const std::optional<QByteArray> bytes = WorkspaceDiscoveryFile::write(batches);
  if (!bytes) return false;
  if (!PrivateFiles::writeWhole(file_, *bytes)) return false;
  revision_ = revision;
  return true;
}

} // namespace velmora

/*
 * Keeps file access off the caller's thread by posting each read and write to one queue, where
 * they run in the order posted. A read therefore sees the writes posted before it, and revision_
 * needs no lock as long as writeNow() runs only there.
 */
#include "Velmora/intelligence/WorkspaceDiscoveryDisk.h"

#include "core/foundation/Pending.h"
#include "core/foundation/PrivateFiles.h"
#include "core/storage/TaskQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora {

WorkspaceDiscoveryDisk::WorkspaceDiscoveryDisk(QString file)
    : file_(std::move(file)), queue_(std::make_unique<TaskQueue>()) {}

WorkspaceDiscoveryDisk::~WorkspaceDiscoveryDisk() {
  // Posted writes reach file_ and revision_ through this, so the queue has to finish while both
  // still exist.
  queue_.reset();
}

Pending<WorkspaceDiscoveryBatches> WorkspaceDiscoveryDisk::read() {
  auto promise = std::make_shared<Promise<WorkspaceDiscoveryBatches>>();
  Pending<WorkspaceDiscoveryBatches> future = promise->pending();
  queue_->post([promise, file = file_] {
    QFile source(file);
    promise->fulfil(source.open(QIODevice::ReadOnly) ? WorkspaceDiscoveryFile::read(source.readAll())
                                                     : WorkspaceDiscoveryBatches());
  });
  return future;
}

void WorkspaceDiscoveryDisk::write(WorkspaceDiscoveryBatches batches, std::int64_t revision) {
  queue_->post([this, batches = std::move(batches), revision] { writeNow(batches, revision); });
}

Pending<void> WorkspaceDiscoveryDisk::idle() {
  auto promise = std::make_shared<Promise<void>>();
  Pending<void> future = promise->pending();
  queue_->post([promise] { promise->fulfil(); });
  return future;
}

bool WorkspaceDiscoveryDisk::writeNow(const WorkspaceDiscoveryBatches& batches, std::int64_t revision) {
  // After revision 5 is written, a write carrying 4, or 5 again, returns here and leaves the file
  // untouched.
  if (revision <= revision_) return false;
  const std::optional<QByteArray> bytes = WorkspaceDiscoveryFile::write(batches);
  if (!bytes) return false;
  if (!PrivateFiles::writeWhole(file_, *bytes)) return false;
  revision_ = revision;
  return true;
}

} // namespace velmora

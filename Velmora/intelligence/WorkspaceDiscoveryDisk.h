#pragma once
// The discovery cache file's own serial queue: it reads the file once when
// asked and writes whole dictionaries atomically, each with a revision; a
// write whose revision is not above the last one written is dropped, so two
// writes that overtake each other never leave the older dictionary on disk.
// A failed write keeps the last revision, so the next one writes again.
// Failures are silent: an absent or damaged file reads as an empty cache.
//
// The queue is drained when the object goes, so a last write still lands.

#include "Velmora/intelligence/WorkspaceDiscoveryRecords.h"
#include "core/foundation/Pending.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace velmora {

class TaskQueue;

class WorkspaceDiscoveryDisk {
public:
  explicit WorkspaceDiscoveryDisk(QString file);
  ~WorkspaceDiscoveryDisk();

  const QString& file() const { return file_; }

  // Answered on the queue's thread.
  Pending<WorkspaceDiscoveryBatches> read();
  void write(WorkspaceDiscoveryBatches batches, std::int64_t revision);
  // Finishes once everything posted before it has run (tests).
  Pending<void> idle();

  // The write as the queue runs it; true when the file now holds `batches`.
  bool writeNow(const WorkspaceDiscoveryBatches& batches, std::int64_t revision);
  // The revision last written.
  std::int64_t revision() const { return revision_; }

private:
  QString file_;
  std::int64_t revision_ = 0;
  std::unique_ptr<TaskQueue> queue_;
};

} // namespace velmora

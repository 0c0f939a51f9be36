/*
 * Passes cache maps from the caller to a serial queue through a single slot, Shared::latest.
 * save() fills the slot and posts a task only if it was empty; the task empties it and writes the
 * file. The mutex guards the slot and both counters.
 */
#include "Velmora/links/LinkMetadataWriter.h"

#include "Velmora/store/QueueFutures.h"
#include "core/storage/TaskQueue.h"

namespace velmora {

LinkMetadataWriter::LinkMetadataWriter(QString path, TaskQueue& queue) : path_(std::move(path)), queue_(queue) {}

LinkMetadataWriter::~LinkMetadataWriter() = default;

Pending<std::optional<LinkMetadataMap>> LinkMetadataWriter::read() {
  return runOnQueue(queue_, [path = path_] { return LinkMetadataCache::readFile(path); });
}

void LinkMetadataWriter::save(LinkMetadataMap entries) {
  bool queued = false;
  {
    std::lock_guard lock(shared_->mutex);
    queued = shared_->latest.has_value();
    shared_->latest = std::move(entries);
  }
  if (queued) return; // the waiting write takes the newer map
  // Captures the shared state and a copy of the path instead of `this`, so a waiting write does
  // not depend on the writer still existing.
  queue_.post([shared = shared_, path = path_] {
    std::optional<LinkMetadataMap> map;
    {
      std::lock_guard lock(shared->mutex);
      // Emptying the slot before writing makes a save that arrives during the write post a task of
      // its own.
      map.swap(shared->latest);
    }
    if (!map) return;
    // Runs without the lock, so save() never waits for the disk.
    const bool written = LinkMetadataCache::writeFile(path, *map);
    std::lock_guard lock(shared->mutex);
    ++shared->writes;
    if (!written) ++shared->failures;
  });
}

void LinkMetadataWriter::flush() {
  queue_.run([] {});
}

int LinkMetadataWriter::writes() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->writes;
}

int LinkMetadataWriter::failures() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->failures;
}

} // namespace velmora

#pragma once
// Writes the link preview cache on a serial queue of its own, never on the
// GUI thread. Only the latest map matters: a save made while an earlier one
// still waits replaces it, so a burst of completed fetches is one write.

#include "Velmora/links/LinkMetadataCache.h"
#include "core/foundation/Pending.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace velmora {

class TaskQueue;

class LinkMetadataWriter {
public:
  // `queue` is serial and outlives the writer; reading the file at opening
  // runs on it too, so a write never overtakes it.
  LinkMetadataWriter(QString path, TaskQueue& queue);
  ~LinkMetadataWriter();

  const QString& path() const { return path_; }
  // The file as it is now, read on the queue; nothing when it is missing or
  // does not decode.
  Pending<std::optional<LinkMetadataMap>> read();
  void save(LinkMetadataMap entries);

  // Blocks until every save made so far has been written: for quitting and tests.
  void flush();
  // How many writes ran and how many of them failed (the old file stays).
  int writes() const;
  int failures() const;

private:
  struct Shared {
    std::mutex mutex;
    std::optional<LinkMetadataMap> latest;
    int writes = 0;
    int failures = 0;
  };

  QString path_;
  TaskQueue& queue_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

} // namespace velmora

#pragma once
// The library as the GUI thread last assigned it, where another thread can
// take it: a termination signal that the GUI thread doesn't answer in time
// (it is busy with long work) is still honoured, and the changes not yet
// written are kept as a recovery copy from here.
//
// The store publishes each assignment with the save pipeline's revision; the
// pipeline notes the revision each successful write held. Copying the
// library costs O(1), so publishing on every keystroke is cheap. Any thread;
// guarded by one lock.

#include "core/storage/Archive.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <optional>

namespace velmora {

class LatestLibrary {
public:
  struct Kept {
    Archive archive;
    QString file; // the library file it belongs to
    bool unsaved = false;
  };

  void publish(const Archive& archive, const QString& file, std::int64_t revision);
  // A write held every change up to `revision`.
  void noteWritten(std::int64_t revision);
  // None until the store published.
  std::optional<Kept> take() const;

private:
  mutable std::mutex mutex_;
  std::optional<Archive> archive_;
  QString file_;
  std::int64_t published_ = 0;
  std::int64_t written_ = 0;
};

} // namespace velmora

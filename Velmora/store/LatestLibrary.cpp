/*
 * Holds one library value behind a lock and tells, by comparing two revision numbers, whether it
 * has changes that no noted write covered.
 */
#include "Velmora/store/LatestLibrary.h"

#include <algorithm>

namespace velmora {

void LatestLibrary::publish(const Archive& archive, const QString& file, std::int64_t revision) {
  // The old value goes once the lock is released.
  std::optional<Archive> replaced;
  std::lock_guard lock(mutex_);
  replaced = std::exchange(archive_, archive);
  file_ = file;
  published_ = revision;
}

void LatestLibrary::noteWritten(std::int64_t revision) {
  std::lock_guard lock(mutex_);
  // A write noted late with a lower revision can't move the mark back.
  written_ = std::max(written_, revision);
}

std::optional<LatestLibrary::Kept> LatestLibrary::take() const {
  std::lock_guard lock(mutex_);
  if (!archive_) return std::nullopt;
  return Kept{*archive_, file_, published_ > written_};
}

} // namespace velmora

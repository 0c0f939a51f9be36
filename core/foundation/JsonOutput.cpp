#include "core/foundation/JsonOutput.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr std::size_t kFirstCapacity = 4096;
// Up to this size a result is copied out and the buffer kept for the next
// document; above it the buffer itself is handed over.
constexpr std::size_t kKeptCapacity = 256 * 1024;

} // namespace

void JsonOutput::grow(std::size_t count) {
  const std::size_t used = size();
  const std::size_t wanted = std::max({used + count, 2 * static_cast<std::size_t>(bytes_.size()), kFirstCapacity});
  // resize() leaves the new bytes uninitialised and, on an unshared array,
  // reallocates in place.
  bytes_.resize(static_cast<qsizetype>(wanted));
  begin_ = bytes_.data();
  end_ = begin_ + used;
  limit_ = begin_ + bytes_.size();
}

QByteArray JsonOutput::take() {
  const auto used = static_cast<qsizetype>(size());
  QByteArray result;
  if (static_cast<std::size_t>(bytes_.size()) <= kKeptCapacity) {
    result = used > 0 ? QByteArray(begin_, used) : QByteArray("", 0);
    end_ = begin_;
    return result;
  }
  bytes_.truncate(used);
  // Give back a large unused tail (a realloc, cheap for large blocks).
  if (bytes_.capacity() - used > used / 8) bytes_.squeeze();
  result = std::move(bytes_);
  bytes_ = QByteArray();
  begin_ = end_ = limit_ = nullptr;
  return result;
}

} // namespace velmora

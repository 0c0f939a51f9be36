#pragma once
// How many times something happened for each key (a source address, or one
// key for everyone) within the last `windowMs`, on the service's clock. A
// key's count forgets each event once it is older than the window, and keys
// with no event left are dropped, so the table holds only what the window
// can still count.

#include <QString>

#include <cstdint>
#include <deque>
#include <map>

namespace velmora::service {

class WindowCounts {
public:
  explicit WindowCounts(std::int64_t windowMs) : windowMs_(windowMs) {}

  std::int64_t count(const QString& key, std::int64_t nowMs);
  void add(const QString& key, std::int64_t nowMs);
  // How long until the key counts fewer than `limit` again (0 when it does).
  std::int64_t waitMs(const QString& key, std::int64_t nowMs, std::int64_t limit);
  // How many keys count anything now.
  std::int64_t keys(std::int64_t nowMs);

private:
  void forgetOld(std::deque<std::int64_t>& times, std::int64_t nowMs) const;

  std::int64_t windowMs_;
  std::map<QString, std::deque<std::int64_t>> times_;
  std::int64_t addsSinceSweep_ = 0;
};

} // namespace velmora::service

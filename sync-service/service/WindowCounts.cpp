/*
 * Keeps one queue of event times for each key, oldest first, and drops expired times from the
 * front whenever a key is read, so the queue's length is the count. Times must be added in order:
 * the front is the only place looked at. Reading a key also erases it once nothing is left, and
 * adding cleans up keys nobody asks about.
 */
#include "sync-service/service/WindowCounts.h"

#include <algorithm>

namespace velmora::service {

// An event exactly `windowMs_` old is already out: with a window of 1000, one from 500 goes at
// 1500.
void WindowCounts::forgetOld(std::deque<std::int64_t>& times, std::int64_t nowMs) const {
  while (!times.empty() && times.front() <= nowMs - windowMs_) times.pop_front();
}

std::int64_t WindowCounts::count(const QString& key, std::int64_t nowMs) {
  const auto found = times_.find(key);
  if (found == times_.end()) return 0;
  forgetOld(found->second, nowMs);
  const auto counted = static_cast<std::int64_t>(found->second.size());
  if (counted == 0) times_.erase(found);
  return counted;
}

std::int64_t WindowCounts::waitMs(const QString& key, std::int64_t nowMs, std::int64_t limit) {
  const std::int64_t counted = count(key, nowMs);
  if (counted < limit) return 0;
  // The event whose leaving brings the count below the limit.
  const std::deque<std::int64_t>& times = times_.at(key);
  // With five events and a limit of 3 this is index 2: once that event leaves, two remain.
  return times[std::size_t(counted - std::max<std::int64_t>(limit, 1))] + windowMs_ - nowMs;
}

std::int64_t WindowCounts::keys(std::int64_t nowMs) {
  std::int64_t counted = 0;
  for (auto at = times_.begin(); at != times_.end();) {
    forgetOld(at->second, nowMs);
    if (at->second.empty()) {
      at = times_.erase(at);
    } else {
      ++counted;
      ++at;
    }
  }
  return counted;
}

void WindowCounts::add(const QString& key, std::int64_t nowMs) {
  times_[key].push_back(nowMs);
  // Now and then every key, so sources that went quiet don't stay.
  if (++addsSinceSweep_ < 1024) return;
  addsSinceSweep_ = 0;
  for (auto at = times_.begin(); at != times_.end();) {
    forgetOld(at->second, nowMs);
    at = at->second.empty() ? times_.erase(at) : std::next(at);
  }
}

} // namespace velmora::service

#pragma once
// The timeline's working records (not part of its interface): the events
// that may show (candidates) with what later steps need of each, read once,
// the distinct targets with what the library says about them, the groups
// while they are built, and the calendar days already asked for.

#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"
#include "core/activity/IdHash.h"
#include "core/model/Collection.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora::timeline {

// Look-ups in the timeline's own maps use the ledger's id hash.
using TextHash = ActivityIdHash;
struct TargetHash {
  std::size_t operator()(const ActivityTarget& target) const noexcept {
    return hashing::step(activityIdHash(target.rawID), static_cast<std::uint64_t>(target.kind));
  }
};

// Day ranges already asked for, sorted by start: events come in time order,
// so nearly every look-up is answered by the last range.
class DayMemo {
public:
  explicit DayMemo(const DayCalendar& calendar) : calendar_(calendar) {}

  DayRange day(Timestamp t) {
    if (last_ < ranges_.size() && ranges_[last_].contains(t)) return ranges_[last_];
    auto after = std::ranges::upper_bound(ranges_, t, {}, &DayRange::start);
    if (after != ranges_.begin() && std::prev(after)->contains(t)) {
      last_ = static_cast<std::size_t>(std::prev(after) - ranges_.begin());
      return ranges_[last_];
    }
    const DayRange range = calendar_.dayContaining(t);
    last_ = static_cast<std::size_t>(ranges_.insert(after, range) - ranges_.begin());
    return range;
  }

private:
  const DayCalendar& calendar_;
  std::vector<DayRange> ranges_;
  std::size_t last_ = 0;
};

// One distinct target of the ledger, with what the library says about it.
struct TargetSlot {
  ActivityTarget target;
  bool exists = false;
  std::optional<QString> title;
  std::optional<QString> id;
  // The group of the day being grouped, while `day` is that day's number.
  std::int64_t day = -1;
  std::size_t group = 0;
};

struct Candidate {
  double time;
  const ActivityEvent* event;
  std::size_t target;
  // Read while the event is at hand, so later steps rarely go back to it.
  std::uint64_t operation; // the hash of its operation id
  ActivityKind kind;
  bool hasTask;
  bool isReversal;
  bool inScope;
  // The latest reversal of the event's operation, if any.
  const ActivityEvent* reversal = nullptr;
};

// A group while it is built: its events are the `count` candidates from
// `first` on, in the list of candidates arranged by group.
struct Building {
  DayRange day;
  std::size_t target;
  std::size_t first = 0;
  std::size_t count = 0;
};

// Candidates: events of the ledger's generation about what the library
// holds. Distinct targets and task ids are looked up in the library once.
class CandidateFilter {
public:
  CandidateFilter(const ActivityLedger& ledger, const Collection& library) : ledger_(ledger), library_(library) {}

  // The target slot of a candidate; none for an event that is not one.
  std::optional<std::size_t> slotOf(const ActivityEvent& event) {
    if (event.generation != ledger_.policy.generation) return std::nullopt;
    auto [slot, added] = slots_.try_emplace(event.target, targets.size());
    if (added) targets.push_back(TargetSlot{event.target, event.target.exists(library_)});
    if (!targets[slot->second].exists) return std::nullopt;
    if (event.taskID) {
      auto [held, asked] = tasks_.try_emplace(*event.taskID, false);
      if (asked) held->second = library_.blocks.contains(*event.taskID);
      if (!held->second) return std::nullopt;
    }
    return slot->second;
  }

  std::vector<TargetSlot> targets;

private:
  const ActivityLedger& ledger_;
  const Collection& library_;
  std::unordered_map<ActivityTarget, std::size_t, TargetHash> slots_;
  std::unordered_map<QString, bool, TextHash> tasks_;
};

// Time order; equal times by id.
inline bool earlier(const ActivityEvent* a, const ActivityEvent* b) {
  if (a->time != b->time) return a->time < b->time;
  return a->id < b->id;
}

} // namespace velmora::timeline

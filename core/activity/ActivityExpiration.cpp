/*
 * Removes events from before the retention start, and pauses that ended before it. oldest_ is a
 * lower bound on the events' times, kept up from what changed since seen_. The ledger is scanned
 * in full only when that bound lies before the start.
 */
#include "core/activity/ActivityExpiration.h"

#include "core/activity/ActivityLedgerUpkeep.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

void lower(std::optional<Timestamp>& bound, Timestamp time) {
  if (!bound || time < *bound) bound = time;
}

} // namespace

bool ActivityExpiration::expireOncePerDay(ActivityLedger& ledger, Timestamp now, const DayCalendar& calendar) {
  const Timestamp today = calendar.startOfDay(now);
  // Tests for equality, so a clock set back to an earlier day runs it again.
  if (expirationDay_ == today) return false;
  expire(ledger, now, calendar);
  expirationDay_ = today;
  return true;
}

void ActivityExpiration::expire(ActivityLedger& ledger, Timestamp now, const DayCalendar& calendar) {
  const Timestamp start = activityRetentionStart(now, calendar);
  // Removed events leave the bound as it was: still a lower bound.
  ActivityLedger::Events::diff(
      seen_, ledger.events, [&](const QString&, const ActivityEvent& added) { lower(oldest_, added.time); },
      [](const QString&, const ActivityEvent&) {},
      [&](const QString&, const ActivityEvent&, const ActivityEvent& changed) { lower(oldest_, changed.time); });

  if (oldest_ && *oldest_ < start) {
    ++scans_;
    std::vector<QString> expired;
    std::optional<Timestamp> kept;
    for (const auto& [id, event] : ledger.events) {
      if (event.time < start)
        expired.push_back(id);
      else
        lower(kept, event.time);
    }
    // Removed after the loop, so the map does not change while it is walked.
    for (const QString& id : expired) ledger.events.remove(id);
    oldest_ = kept;
  }
  // Taken after the removals, so the next diff does not report them.
  seen_ = ledger.events;
  // A pause with no end yet stays.
  std::erase_if(ledger.policy.pauses, [&](const ActivityPause& pause) { return pause.end && *pause.end < start; });
}

} // namespace velmora

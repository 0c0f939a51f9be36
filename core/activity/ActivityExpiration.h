#pragma once
// Expiry of the ledger at save time, kept cheap: the save preparation expires
// the ledger on the first save of each calendar day, and an expiry finds out
// without looking at every event whether any can be old enough to go.
//
// It remembers a lower bound of the event times of the events it last saw.
// The next time, it compares those events with the ledger's (the maps share
// their structure, so that costs what was added or changed since) and lowers
// the bound by what arrived; only when the bound lies before the retention
// start does it scan, and the scan sets the bound afresh. The result is
// always exactly expireActivity()'s.
//
// A value: the store keeps one and each save works on a copy (it may run on
// the save's own thread).

#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"

#include <optional>

namespace velmora {

class ActivityExpiration {
public:
  // Expires on the first call of each calendar day; true when it expired
  // (the ledger may still be unchanged).
  bool expireOncePerDay(ActivityLedger& ledger, Timestamp now, const DayCalendar& calendar);
  // Expires now.
  void expire(ActivityLedger& ledger, Timestamp now, const DayCalendar& calendar);

  // How many full scans this value has made (for tests and benchmarks).
  int scans() const { return scans_; }

private:
  std::optional<Timestamp> expirationDay_;
  ActivityLedger::Events seen_;
  // No event of seen_ is older; none for an empty map.
  std::optional<Timestamp> oldest_;
  int scans_ = 0;
};

} // namespace velmora

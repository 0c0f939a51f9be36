#pragma once
// The ledger's own operations: the one door for locally recorded events
// (append), undo and redo records (reverse), the recording switches and
// clearing, the acceptance test for events from other devices, and expiry
// after one calendar year. Pure functions of their arguments; ids they make
// are new random UUIDs. None of them fails: refusals are silent.
//
// append: stores nothing while recording is off, for another generation, or
// for an opened event while opened items are excluded. An event with more
// than 1000 members is stored as parts of 1000 ("/part-" and the offset added
// to the id). A stored event gets the next sequence number and the capture
// epoch ("initial" when the policy has none), which is also added to its id;
// it replaces an event stored under the same id (the sequence still rises).
//
// Switching recording or the include-opened setting retires the capture
// epoch: for each device, the highest sequence among the ledger's events of
// that epoch is remembered, so late events of the epoch from that device are
// accepted only up to it; an epoch retired by the include-opened switch stays
// open to every kind but opened. Clearing starts a new generation (events of
// any other generation are never stored or accepted) and empties the events.

#include "core/activity/ActivityIndex.h"
#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"

namespace velmora {

namespace activityLedger {
// Members one stored event carries at most.
inline constexpr std::size_t kMembersPerEvent = 1000;
// Retention when the calendar cannot go back a year: 366 days.
inline constexpr double kRetentionFallback = 31'622'400;
inline const QString initialEpoch = QStringLiteral("initial");
} // namespace activityLedger

ActivityLedger newActivityLedger(Timestamp now, bool enabled);

void appendActivity(ActivityLedger& ledger, ActivityEvent event);

// One undone (redo false) or redone event for each distinct target among the
// stored events of `operation` that are not themselves reversals, under one
// new operation id, with `reverses` = `operation`, titled as the earliest
// stored of them (lowest sequence) about that target. Nothing when it has
// none. With an index, only those events are read.
void reverseActivity(ActivityLedger& ledger, const QString& operation, bool redo, const QString& deviceID, Timestamp at,
                     const DayCalendar& calendar, ActivityIndex* index = nullptr);

void setActivityRecording(ActivityLedger& ledger, bool on, Timestamp at);
void setActivityIncludeOpened(ActivityLedger& ledger, bool include);
void clearActivityLedger(ActivityLedger& ledger, Timestamp at);

// Whether an event received from another device may enter the ledger.
bool acceptsActivity(const ActivityLedger& ledger, const ActivityEvent& event);

// The oldest moment kept: one calendar year before `now`, or 366 days.
Timestamp activityRetentionStart(Timestamp now, const DayCalendar& calendar);

// Drops the events before the retention start (one at it stays) and the
// pauses that ended before it; nothing else changes. Scans every event.
void expireActivity(ActivityLedger& ledger, Timestamp now, const DayCalendar& calendar);

} // namespace velmora

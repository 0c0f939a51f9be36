#pragma once
// Which days the history rail lays out, how they become slots, and why an
// empty day is empty; pure functions of their inputs, in one calendar.
//
// Days: from six days before the anchor (or the earliest loaded group, when
// earlier) to the later of the anchor and today. A span of more than 400
// days is cut to the last 366 days plus the week around the anchor.
//
// Slots: a day with entries, and every day within three days (259,200 s) of
// the anchor, gets its own column. At least seven consecutive empty days
// that read the same explanation become one gap; a hole in a sparse list of
// days is always one gap.

#include "Velmora/activity/HistoryRailLayout.h"

#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityPolicy.h"
#include "core/activity/DayCalendar.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

// The calendar day after (step 1) or before (step -1) the day of `day`, at
// its start.
std::optional<Timestamp> historyDayStep(const DayCalendar& calendar, Timestamp day, int step);

// `earliestGroup`: the earliest day among the loaded groups, if any.
std::vector<Timestamp> historyDays(const DayCalendar& calendar, Timestamp now, Timestamp anchor,
                                   std::optional<Timestamp> earliestGroup);

// What explains an empty day. `policy` is the ledger's (none: the library
// has no ledger); query and scope are the shown view's.
struct HistoryEmptyContext {
  Timestamp now;
  const ActivityPolicy* policy = nullptr;
  QString query;
  ActivityScope scope = ActivityScope::all;

  bool filtered() const { return !query.isEmpty() || scope != ActivityScope::all; }
};
QString historyEmptyLabel(const DayCalendar& calendar, Timestamp day, const HistoryEmptyContext& context);

std::vector<HistoryRailSlot> historyRailSlots(const DayCalendar& calendar, const std::vector<Timestamp>& days,
                                              Timestamp anchor, const std::function<bool(Timestamp)>& hasEntries,
                                              const std::function<QString(Timestamp)>& emptyLabel);

} // namespace velmora

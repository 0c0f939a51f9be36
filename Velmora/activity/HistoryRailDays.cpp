/*
 * Turns a calendar, an anchor and the loaded history into a list of days, then groups those days
 * into columns and gaps. historyDays() supplies the days in ascending order, and
 * historyRailSlots() relies on that order when it looks for holes and runs. historyEmptyLabel()
 * gives the wording for an empty day, and equal wording is what lets neighbouring days share a
 * gap.
 */
#include "Velmora/activity/HistoryRailDays.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kAnchorDistance = 259200;
constexpr std::size_t kRunLength = 7;
constexpr double kYearFallback = 366 * 86400.0;
constexpr std::int64_t kLongestSpan = 400;

// Steps by calendar date rather than by 86,400 seconds, so a day of 23 or 25 hours where clocks
// change still counts as one.
std::optional<Timestamp> daysFrom(const DayCalendar& calendar, Timestamp day, std::int64_t days) {
  const QDate date = calendar.dateOf(day).addDays(days);
  if (!date.isValid()) return std::nullopt;
  return calendar.startOf(date);
}

} // namespace

std::optional<Timestamp> historyDayStep(const DayCalendar& calendar, Timestamp day, int step) {
  return daysFrom(calendar, day, step);
}

std::vector<Timestamp> historyDays(const DayCalendar& calendar, Timestamp now, Timestamp anchor,
                                   std::optional<Timestamp> earliestGroup) {
  const Timestamp today = calendar.startOfDay(now);
  const Timestamp anchorDay = calendar.startOfDay(anchor);
  const Timestamp earliest = earliestGroup ? calendar.startOfDay(*earliestGroup) : today;
  const Timestamp weekBefore = daysFrom(calendar, anchorDay, -6).value_or(anchorDay);
  const Timestamp start = std::min(weekBefore, earliest);
  const Timestamp end = std::max(anchorDay, today);
  const std::int64_t span = calendar.dayDifference(start, end);

  std::vector<Timestamp> days;
  if (span > kLongestSpan) {
    // Counting from 365 down to 0 includes today, which makes 366 days.
    for (int k = 365; k >= 0; --k)
      if (std::optional<Timestamp> day = daysFrom(calendar, today, -k)) days.push_back(*day);
    // The week around the anchor may overlap the year above, hence the sort and the removal of
    // duplicates; days after today are left out.
    for (int k = -3; k <= 3; ++k)
      if (std::optional<Timestamp> day = daysFrom(calendar, anchorDay, k); day && *day <= today) days.push_back(*day);
    std::ranges::sort(days);
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
  }
  if (span < 0) return {start};
  days.reserve(std::size_t(span + 1));
  for (std::int64_t k = 0; k <= span; ++k)
    if (std::optional<Timestamp> day = daysFrom(calendar, start, k)) days.push_back(*day);
  return days;
}

QString historyEmptyLabel(const DayCalendar& calendar, Timestamp day, const HistoryEmptyContext& context) {
  // The order of the checks decides which explanation wins: retention comes before the start of
  // recording, and that before pauses and filters.
  const std::optional<Timestamp> yearBefore = calendar.oneYearBefore(context.now);
  const Timestamp retained = calendar.startOfDay(yearBefore.value_or(context.now.adding(-kYearFallback)));
  if (day < retained) return QStringLiteral("Outside retained history");
  if (!context.policy) return QStringLiteral("History wasn’t recorded");
  const ActivityPolicy& policy = *context.policy;
  if (day < calendar.startOfDay(policy.started))
    return policy.cleared ? QStringLiteral("History cleared") : QStringLiteral("History wasn’t recorded");
  if (const std::optional<Timestamp> next = daysFrom(calendar, day, 1)) {
    const bool paused = std::ranges::any_of(policy.pauses, [&](const ActivityPause& pause) {
      // A pause touching any part of the day counts. One from 23:00 yesterday to 01:00 today marks
      // both days, and one without an end marks every day from its start on.
      return pause.start < *next && (!pause.end || day < *pause.end);
    });
    if (paused) return QStringLiteral("Recording paused");
  }
  if (!context.filtered()) return QStringLiteral("No recorded activity");
  if (context.scope == ActivityScope::changes && context.query.isEmpty()) return QStringLiteral("No changes recorded");
  return QStringLiteral("No matching activity");
}

std::vector<HistoryRailSlot> historyRailSlots(const DayCalendar& calendar, const std::vector<Timestamp>& days,
                                              Timestamp anchor, const std::function<bool(Timestamp)>& hasEntries,
                                              const std::function<QString(Timestamp)>& emptyLabel) {
  std::vector<HistoryRailSlot> slots;
  const std::size_t n = days.size();
  std::size_t h = 0;
  while (h < n) {
    if (h > 0) {
      const std::optional<Timestamp> next = daysFrom(calendar, days[h - 1], 1);
      if (next && *next < days[h])
        if (const std::optional<Timestamp> previous = daysFrom(calendar, days[h], -1))
          slots.push_back({*next, *previous});
    }
    const QString label = emptyLabel(days[h]);
    std::size_t j = h;
    while (j < n) {
      // A hole ends the run, so that the next pass of the outer loop can insert its gap.
      if (j > h && daysFrom(calendar, days[j - 1], 1) != days[j]) break;
      if (hasEntries(days[j])) break;
      if (std::abs(days[j].secondsSince(anchor)) <= kAnchorDistance) break;
      if (j > h && emptyLabel(days[j]) != label) break;
      ++j;
    }
    const std::size_t run = j - h;
    // Nine matching empty days become one gap slot; five become five columns.
    if (run >= kRunLength) {
      slots.push_back({days[h], days[j - 1]});
      h = j;
    } else if (run > 0) {
      for (std::size_t k = h; k < j; ++k) slots.push_back({days[k], std::nullopt});
      h = j;
    } else {
      // The run is empty when the day itself has entries or lies near the anchor. It takes a
      // column, and advancing by one keeps the loop moving.
      slots.push_back({days[h], std::nullopt});
      ++h;
    }
  }
  return slots;
}

} // namespace velmora

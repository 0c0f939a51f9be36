/*
 * Compares the day and zone last seen with the present ones whenever one of two self-renewing
 * waits ends, and signals only a difference.
 */
#include "Velmora/activity/ClockWatcher.h"

#include <algorithm>
#include <cmath>

namespace velmora {

ClockWatcher::ClockWatcher(const Clock& clock, const ZoneSource& zone, DelayedCalls& delays, QObject* parent)
    : QObject(parent), clock_(clock), zone_(zone), delays_(delays) {
  const DayCalendar calendar = zone_.calendar();
  day_ = calendar.dateOf(clock_.now());
  zoneID_ = calendar.zoneID();
  armDay();
  zoneWait_ = delays_.after(kZoneCheck, [this] { checkZone(); });
}

ClockWatcher::~ClockWatcher() = default;

void ClockWatcher::armDay() {
  const DayCalendar calendar = zone_.calendar();
  const Timestamp now = clock_.now();
  const double untilMidnight = calendar.dayContaining(now).end.secondsSince(now);
  // At least 1 ms, so a rounded-down rest never gives an empty wait. With 20 minutes left the cap
  // waits 15, and checkDay() arms the last 5.
  const auto wait = std::chrono::milliseconds(std::max<long long>(1, std::llround(untilMidnight * 1000)));
  dayWait_ = delays_.after(std::min(wait, kLongestDayWait), [this] { checkDay(); });
}

void ClockWatcher::checkDay() {
  const QDate today = zone_.calendar().dateOf(clock_.now());
  armDay();
  if (today == day_) return;
  day_ = today;
  Q_EMIT dayChanged();
}

void ClockWatcher::checkZone() {
  zoneWait_ = delays_.after(kZoneCheck, [this] { checkZone(); });
  const QString id = zone_.calendar().zoneID();
  if (id == zoneID_) return;
  zoneID_ = id;
  // Taken over here, so the next checkDay() does not report the zone's new date a second time.
  day_ = zone_.calendar().dateOf(clock_.now());
  armDay();
  Q_EMIT zoneChanged();
}

} // namespace velmora

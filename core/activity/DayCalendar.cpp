/*
 * Converts between exact moments and calendar dates in one zone. A moment is cut to whole
 * milliseconds, turned into the zone's local date, and the day's bounds are then computed from
 * dates.
 */
#include "core/activity/DayCalendar.h"

#include <QDateTime>

#include <cmath>

namespace velmora {

namespace {

// Rounds down before 1970 too: -0.0005 seconds becomes -1 ms, while a plain cast would give 0 and
// could put the moment on the next day.
qint64 millisecondsOf(Timestamp t) {
  return static_cast<qint64>(std::floor(t.unixSeconds() * 1000.0));
}

Timestamp fromMilliseconds(qint64 ms) {
  return Timestamp::fromUnixSeconds(static_cast<double>(ms) / 1000.0);
}

} // namespace

DayCalendar::DayCalendar(QTimeZone zone) : zone_(zone.isValid() ? std::move(zone) : QTimeZone::utc()) {}

QString DayCalendar::zoneID() const {
  return QString::fromUtf8(zone_.id());
}

std::int64_t DayCalendar::offsetAt(Timestamp t) const {
  return zone_.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(millisecondsOf(t), Qt::UTC));
}

QDate DayCalendar::dateOf(Timestamp t) const {
  return QDateTime::fromMSecsSinceEpoch(millisecondsOf(t), zone_).date();
}

Timestamp DayCalendar::startOf(QDate date) const {
  return fromMilliseconds(date.startOfDay(zone_).toMSecsSinceEpoch());
}

DayRange DayCalendar::dayContaining(Timestamp t) const {
  const QDate date = dateOf(t);
  // The end is the start of the next date, not 24 hours later, so a day with a clock change may
  // last 23 or 25 hours and still meets the next one exactly.
  return {startOf(date), startOf(date.addDays(1))};
}

std::int64_t DayCalendar::dayDifference(Timestamp from, Timestamp to) const {
  return dateOf(from).daysTo(dateOf(to));
}

std::optional<Timestamp> DayCalendar::oneYearBefore(Timestamp t) const {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(millisecondsOf(t), zone_);
  const QDateTime back = now.addYears(-1);
  if (!back.isValid()) return std::nullopt;
  // The whole-millisecond step back, applied to the exact moment.
  return t.adding(static_cast<double>(back.toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace velmora

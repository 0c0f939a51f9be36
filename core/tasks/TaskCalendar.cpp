/*
 * Converts between moments and task days through a calendar's wall-clock fields, while day
 * arithmetic stays in plain dates that no zone affects.
 */
#include "core/tasks/TaskCalendar.h"

#include "core/dates/WallTime.h"

#include <QDate>

namespace velmora {

TaskDay taskDay(Timestamp moment, const DateCalendar& calendar) {
  const WallFields fields = WallTime::fields(moment, calendar);
  return {fields.year, fields.month, fields.day};
}

TaskDay today(const DateEnvironment& environment) {
  return taskDay(environment.now(), environment.currentCalendar());
}

std::optional<Timestamp> noon(const TaskDay& day, const DateCalendar& calendar) {
  return WallTime::make(day.year, day.month, day.day, 12, 0, calendar);
}

TaskDay addingDays(const TaskDay& day, int days) {
  // QDate carries over month ends: 2024-02-28 plus 2 days is 2024-03-01. Fields that form no date
  // give 0, 0, 0.
  const QDate date = QDate(day.year, day.month, day.day).addDays(days);
  return {date.year(), date.month(), date.day()};
}

QTimeZone timeZone(const DateCalendar& calendar) {
  return calendar.zoneID.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(calendar.zoneID.toUtf8());
}

} // namespace velmora

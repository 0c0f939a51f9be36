#pragma once
// Days and wall-clock times in a calendar, over ICU: the one place where a
// local time becomes an instant. A time that a daylight-saving gap skips
// moves to the next valid time; a repeated time takes its first occurrence.
// Calendars are costly to make, so each thread keeps the few it used last.

#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"

#include <optional>

namespace velmora {

struct WallFields {
  int year = 0;
  int month = 0; // 1-12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0; // 1 Sunday … 7 Saturday
};

namespace WallTime {

WallFields fields(Timestamp moment, const DateCalendar& calendar);

// The first instant of the day that holds `moment`.
Timestamp startOfDay(Timestamp moment, const DateCalendar& calendar);

// The same wall time `days` calendar days later (or earlier); 23 or 25 hours
// per day across a daylight-saving change.
Timestamp addingDays(Timestamp moment, int days, const DateCalendar& calendar);

// Whole days from the day of `from` to the day of `to` (positive when `to`'s
// day is later).
int dayDifference(Timestamp from, Timestamp to, const DateCalendar& calendar);

bool sameDay(Timestamp a, Timestamp b, const DateCalendar& calendar);

// The instant of that date and time; nothing for a date the calendar does not
// have (31 February, month 13) or a time out of range.
std::optional<Timestamp> make(int year, int month, int day, int hour, int minute, const DateCalendar& calendar);

// `day`'s date at that hour and minute, second 0.
std::optional<Timestamp> onDay(Timestamp day, int hour, int minute, const DateCalendar& calendar);

} // namespace WallTime

} // namespace velmora

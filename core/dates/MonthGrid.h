#pragma once
// The arithmetic of a month calendar, without widgets: which days one month
// shows (the leading days of the previous month, its own days, the trailing
// ones of the next), in how many week rows, and which days and months a
// closed range of allowed days lets the user reach. Also the locale's words
// the grid is headed with: its first weekday, "LLLL yyyy" and the short
// stand-alone weekday names.

#include "core/dates/DateEnvironment.h"
#include "core/foundation/Timestamp.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace velmora {

// A closed range of allowed days, compared by the start of each day.
struct AllowedDates {
  Timestamp lower;
  Timestamp upper;
  bool contains(Timestamp t) const { return lower <= t && t <= upper; }
  friend bool operator==(const AllowedDates&, const AllowedDates&) = default;
};

struct MonthGrid {
  Timestamp firstOfMonth;       // the month's first instant
  Timestamp firstOfNext;        // the following month's first instant
  int leading = 0;              // days of the previous month before the 1st
  int days = 0;                 // days of the month
  int weekCount = 5;            // 4, 5 or 6
  std::vector<Timestamp> dates; // 7 × weekCount cells

  // The month holding `month`, its rows starting on `firstWeekday`
  // (1 Sunday … 7 Saturday).
  static MonthGrid make(Timestamp month, const DateCalendar& calendar, int firstWeekday);

  bool inMonth(Timestamp moment) const { return firstOfMonth <= moment && moment < firstOfNext; }
  // The index of the cell that holds `moment`'s day, if shown.
  std::optional<int> cellOf(Timestamp moment, const DateCalendar& calendar) const;

  friend bool operator==(const MonthGrid&, const MonthGrid&) = default;
};

namespace MonthArithmetic {

// The first instant of the month `months` away from the one holding `moment`.
std::optional<Timestamp> shiftedMonth(Timestamp moment, int months, const DateCalendar& calendar);

// Whether the start of `day`'s day lies within `allowed` (no range: yes).
bool dayAllowed(Timestamp day, const std::optional<AllowedDates>& allowed, const DateCalendar& calendar);
// Whether the month buttons may go back / forward from `grid`.
bool canGoBack(const MonthGrid& grid, const std::optional<AllowedDates>& allowed);
bool canGoForward(const MonthGrid& grid, const std::optional<AllowedDates>& allowed);
// Whether a month (its first instant to one second before the next) shares
// any day with `allowed`.
bool monthReachable(Timestamp firstOfMonth, const std::optional<AllowedDates>& allowed, const DateCalendar& calendar);
// The start of `day`'s day, moved into the range.
Timestamp clampedDay(Timestamp day, const AllowedDates& allowed, const DateCalendar& calendar);

} // namespace MonthArithmetic

namespace CalendarWords {

// 1 Sunday … 7 Saturday, as the locale starts its weeks.
int firstWeekday(const QLocale& locale);
// "March 2026" in the locale (stand-alone month name).
QString monthTitle(Timestamp month, const DateCalendar& calendar);
// The seven column heads from the first weekday on: the first two
// characters of the short stand-alone weekday names ("Mo", "Tu", …).
std::array<QString, 7> weekdayHeads(const QLocale& locale, int firstWeekday);
// "Wednesday, March 4, 2026": a day cell's accessible name.
QString fullDate(Timestamp day, const DateCalendar& calendar);

} // namespace CalendarWords

} // namespace velmora

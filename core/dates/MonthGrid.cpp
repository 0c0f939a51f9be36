/*
 * Lays a month out as whole weeks of day cells, decides what an optional range of allowed days
 * leaves reachable, and fetches the locale's words for the headings. MonthGrid::make does the date
 * work once through WallTime; cellOf, canGoBack and canGoForward then read the stored result.
 * Cells come from calendar steps rather than fixed seconds, so a daylight-saving change inside the
 * month does not shift them. The wording functions go straight to ICU and give empty text or a
 * default when it fails.
 */
#include "core/dates/MonthGrid.h"

#include "core/dates/IcuZones.h"
#include "core/dates/WallTime.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace velmora {

namespace {

icu::Locale icuLocale(const QLocale& locale) {
  // The temporary Latin-1 bytes live until the end of this statement, long enough for the
  // constructor to read them.
  return icu::Locale(locale.name().toLatin1().constData());
}

int daysBetween(Timestamp from, Timestamp to, const DateCalendar& calendar) {
  return WallTime::dayDifference(from, to, calendar);
}

} // namespace

MonthGrid MonthGrid::make(Timestamp month, const DateCalendar& calendar, int firstWeekday) {
  MonthGrid grid;
  const WallFields fields = WallTime::fields(month, calendar);
  // WallTime::make refuses years outside 1 to 9999; the grid then starts at the given moment
  // itself.
  grid.firstOfMonth = WallTime::make(fields.year, fields.month, 1, 0, 0, calendar).value_or(month);
  const int nextYear = fields.month == 12 ? fields.year + 1 : fields.year;
  const int nextMonth = fields.month == 12 ? 1 : fields.month + 1;
  // December 9999 asks for year 10000, which is refused, so the end becomes 31 plain days after
  // the start.
  grid.firstOfNext =
      WallTime::make(nextYear, nextMonth, 1, 0, 0, calendar).value_or(grid.firstOfMonth.adding(31 * 86400.0));
  const int weekday = WallTime::fields(grid.firstOfMonth, calendar).weekday;
  // In C++ the remainder keeps the sign, hence the second step. A month starting on Sunday (1) in
  // weeks from Monday (2) gives -1, then 6 leading days.
  grid.leading = ((weekday - firstWeekday) % 7 + 7) % 7;
  grid.days = daysBetween(grid.firstOfMonth, grid.firstOfNext, calendar);
  // A failed day count arrives as 0; taking 31 keeps the grid from coming out empty.
  if (grid.days < 28 || grid.days > 31) grid.days = 31;
  // Adding 6 rounds up to whole weeks: 6 leading and 31 own days give 43 / 7 = 6 rows, 0 and 28
  // give 34 / 7 = 4.
  grid.weekCount = (grid.leading + grid.days + 6) / 7;
  grid.dates.reserve(static_cast<std::size_t>(7 * grid.weekCount));
  // Offsets start at -leading, so the previous month's days come first. Counting from the 1st, not
  // from the cell before, keeps a midnight moved by a clock change from carrying into later cells.
  for (int i = 0; i < 7 * grid.weekCount; ++i)
    grid.dates.push_back(WallTime::addingDays(grid.firstOfMonth, i - grid.leading, calendar));
  return grid;
}

std::optional<int> MonthGrid::cellOf(Timestamp moment, const DateCalendar& calendar) const {
  if (dates.empty()) return std::nullopt;
  // Counted in calendar days, so any time of day finds its cell; a day before the first cell comes
  // out negative.
  const int index = daysBetween(dates.front(), moment, calendar);
  if (index < 0 || index >= static_cast<int>(dates.size())) return std::nullopt;
  return index;
}

namespace MonthArithmetic {

std::optional<Timestamp> shiftedMonth(Timestamp moment, int months, const DateCalendar& calendar) {
  const WallFields fields = WallTime::fields(moment, calendar);
  // Months are numbered from year 0. March 2026 is 24314; three months back is 24311, which splits
  // into year 2025 and remainder 11, so December.
  const int index = fields.year * 12 + (fields.month - 1) + months;
  // A negative index would give a negative remainder and no valid month. Indexes 0 to 11 mean year
  // 0, which WallTime::make refuses.
  if (index < 0) return std::nullopt;
  return WallTime::make(index / 12, index % 12 + 1, 1, 0, 0, calendar);
}

bool dayAllowed(Timestamp day, const std::optional<AllowedDates>& allowed, const DateCalendar& calendar) {
  // Reducing to the day's start lets a late hour on the last allowed day still count as inside.
  return !allowed || allowed->contains(WallTime::startOfDay(day, calendar));
}

bool canGoBack(const MonthGrid& grid, const std::optional<AllowedDates>& allowed) {
  // Strict, because a range that begins exactly at this month's first instant has nothing earlier
  // to show.
  return !allowed || allowed->lower < grid.firstOfMonth;
}

bool canGoForward(const MonthGrid& grid, const std::optional<AllowedDates>& allowed) {
  // Equality counts, because the range is closed and its upper day is then the 1st of the next
  // month.
  return !allowed || grid.firstOfNext <= allowed->upper;
}

bool monthReachable(Timestamp firstOfMonth, const std::optional<AllowedDates>& allowed, const DateCalendar& calendar) {
  if (!allowed) return true;
  const std::optional<Timestamp> next = shiftedMonth(firstOfMonth, 1, calendar);
  // Without a next month, the month is judged by its first instant alone.
  const Timestamp last = next ? next->adding(-1) : firstOfMonth;
  return !(last < allowed->lower || firstOfMonth > allowed->upper);
}

Timestamp clampedDay(Timestamp day, const AllowedDates& allowed, const DateCalendar& calendar) {
  const Timestamp start = WallTime::startOfDay(day, calendar);
  // A bound is returned as stored, without being reduced to its day's start.
  if (start < allowed.lower) return allowed.lower;
  if (start > allowed.upper) return allowed.upper;
  return start;
}

} // namespace MonthArithmetic

namespace CalendarWords {

int firstWeekday(const QLocale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale(locale), status));
  // Weeks start on Sunday when ICU cannot supply a calendar.
  if (U_FAILURE(status) || !calendar) return 1;
  return static_cast<int>(calendar->getFirstDayOfWeek());
}

QString monthTitle(Timestamp month, const DateCalendar& calendar) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString(u"LLLL yyyy"), icuLocale(calendar.locale), status);
  if (U_FAILURE(status)) return {};
  // The format takes ownership of the zone, which is why it is released here.
  format.adoptTimeZone(icuzones::zoneNamed(calendar.zoneID).release());
  icu::UnicodeString text;
  format.format(icuzones::udate(month.unixSeconds()), text);
  return icuzones::qstring(text);
}

std::array<QString, 7> weekdayHeads(const QLocale& locale, int firstWeekday) {
  std::array<QString, 7> heads;
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icuLocale(locale), status);
  if (U_FAILURE(status)) return heads;
  int32_t count = 0;
  const icu::UnicodeString* names =
      symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED);
  // ICU's list starts with an empty entry; Sunday is 1.
  for (int i = 0; i < 7; ++i) {
    // With Monday (2) first, i = 0 gives 2 and i = 6 wraps round to 1, Sunday.
    const int weekday = (i + firstWeekday - 1) % 7 + 1;
    if (weekday < count) heads[static_cast<std::size_t>(i)] = icuzones::qstring(names[weekday]).left(2);
  }
  return heads;
}

QString fullDate(Timestamp day, const DateCalendar& calendar) {
  // A month's 42 cells ask for theirs together: keep the last formatter.
  struct Cached {
    QLocale locale;
    QString zoneID;
    std::unique_ptr<icu::DateFormat> format;
  };
  thread_local Cached cached;
  // Both locale and zone shape the text, so a change in either rebuilds the formatter.
  if (!cached.format || cached.locale != calendar.locale || cached.zoneID != calendar.zoneID) {
    cached.format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, icuLocale(calendar.locale)));
    // The old formatter is already gone at this point, so the next call tries again.
    if (!cached.format) return {};
    cached.format->adoptTimeZone(icuzones::zoneNamed(calendar.zoneID).release());
    cached.locale = calendar.locale;
    cached.zoneID = calendar.zoneID;
  }
  icu::DateFormat* format = cached.format.get();
  icu::UnicodeString text;
  format->format(icuzones::udate(day.unixSeconds()), text);
  return icuzones::qstring(text);
}

} // namespace CalendarWords

} // namespace velmora

/*
 * Turns instants into wall-clock fields and back through ICU calendars cached per thread. The
 * public functions borrow a calendar from calendarAt, already set to a moment, then change or read
 * it. The borrowed pointer belongs to the cache, and a later request may reset or evict that
 * calendar, so work on one must end before the next is asked for. Without a usable calendar the
 * results fall back to the given moment, plain 86400-second days, zeros or nothing.
 */
#include "core/dates/WallTime.h"

#include "core/dates/IcuZones.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>
#include <vector>

namespace velmora::WallTime {

namespace {

// A cached calendar of this thread, set to `moment`. Callers set and read it
// before asking for another one.
icu::Calendar* calendarAt(const DateCalendar& calendar, double unixSeconds) {
  struct Entry {
    QString zoneID;
    QLocale locale;
    std::unique_ptr<icu::Calendar> calendar;
  };
  thread_local std::vector<Entry> cache;
  icu::Calendar* found = nullptr;
  // Compared as locales: naming one costs an allocation per call.
  for (std::size_t i = 0; i < cache.size() && !found; ++i) {
    if (cache[i].zoneID == calendar.zoneID && cache[i].locale == calendar.locale) {
      // A hit swaps with the front entry, so A B C becomes C B A when C is used; recent calendars
      // thus tend to stay away from the end, where eviction happens.
      if (i > 0) std::swap(cache[i], cache[0]);
      found = cache[0].calendar.get();
    }
  }
  if (!found) {
    const QString localeName = calendar.locale.name();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> made(icu::Calendar::createInstance(
        icuzones::zoneNamed(calendar.zoneID).release(), icu::Locale(localeName.toLatin1().constData()), status));
    if (U_FAILURE(status) || !made) {
      status = U_ZERO_ERROR;
      // The first attempt took ownership of its zone, so the retry with the root locale needs a
      // new one. The status is reset first because ICU calls do nothing when handed a failure.
      made.reset(icu::Calendar::createInstance(icuzones::zoneNamed(calendar.zoneID).release(), icu::Locale::getRoot(),
                                               status));
    }
    if (!made) return nullptr;
    // Set once here and relied on by later uses of the cached calendar: where 02:00 to 03:00 is
    // skipped, 02:30 becomes 03:00.
    made->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    made->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    constexpr std::size_t kCapacity = 8;
    // Dropping the last entry destroys its calendar, and with it the target of any pointer still
    // held to it.
    if (cache.size() == kCapacity) cache.pop_back();
    cache.insert(cache.begin(), Entry{calendar.zoneID, calendar.locale, std::move(made)});
    found = cache.front().calendar.get();
  }
  UErrorCode status = U_ZERO_ERROR;
  // Also replaces whatever fields the previous user of this calendar left set.
  found->setTime(icuzones::udate(unixSeconds), status);
  return U_SUCCESS(status) ? found : nullptr;
}

std::optional<Timestamp> timeOf(icu::Calendar* calendar) {
  UErrorCode status = U_ZERO_ERROR;
  // Fields set earlier are resolved into an instant here, so this is where the gap and repeat
  // rules take effect.
  const UDate time = calendar->getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  return Timestamp::fromUnixSeconds(time / 1000.0);
}

int field(icu::Calendar* calendar, UCalendarDateFields which) {
  UErrorCode status = U_ZERO_ERROR;
  const int value = calendar->get(which, status);
  return U_SUCCESS(status) ? value : 0;
}

// Changes the fields alone; timeOf does the resolving. Where a clock change skips midnight, the
// day starts at its first valid time, such as 01:00.
void setMidnight(icu::Calendar* calendar) {
  calendar->set(UCAL_HOUR_OF_DAY, 0);
  calendar->set(UCAL_MINUTE, 0);
  calendar->set(UCAL_SECOND, 0);
  calendar->set(UCAL_MILLISECOND, 0);
}

} // namespace

WallFields fields(Timestamp moment, const DateCalendar& calendar) {
  icu::Calendar* c = calendarAt(calendar, moment.unixSeconds());
  if (!c) return {};
  // ICU counts months from 0, hence the + 1; the extended year runs on without eras.
  return {field(c, UCAL_EXTENDED_YEAR), field(c, UCAL_MONTH) + 1, field(c, UCAL_DATE),       field(c, UCAL_HOUR_OF_DAY),
          field(c, UCAL_MINUTE),        field(c, UCAL_SECOND),    field(c, UCAL_DAY_OF_WEEK)};
}

Timestamp startOfDay(Timestamp moment, const DateCalendar& calendar) {
  icu::Calendar* c = calendarAt(calendar, moment.unixSeconds());
  if (!c) return moment;
  setMidnight(c);
  return timeOf(c).value_or(moment);
}

Timestamp addingDays(Timestamp moment, int days, const DateCalendar& calendar) {
  icu::Calendar* c = calendarAt(calendar, moment.unixSeconds());
  if (!c) return moment.adding(days * 86400.0);
  UErrorCode status = U_ZERO_ERROR;
  // Moves the date and keeps the hour, where adding seconds would drift by an hour over a clock
  // change.
  c->add(UCAL_DATE, days, status);
  if (U_FAILURE(status)) return moment.adding(days * 86400.0);
  return timeOf(c).value_or(moment.adding(days * 86400.0));
}

int dayDifference(Timestamp from, Timestamp to, const DateCalendar& calendar) {
  // Comparing day starts counts dates, not elapsed hours: 23:00 to 01:00 the next morning is 1
  // day.
  const Timestamp a = startOfDay(from, calendar);
  const Timestamp b = startOfDay(to, calendar);
  // Asked for again because the startOfDay calls above moved the shared calendar.
  icu::Calendar* c = calendarAt(calendar, a.unixSeconds());
  if (!c) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const int days = c->fieldDifference(icuzones::udate(b.unixSeconds()), UCAL_DATE, status);
  return U_SUCCESS(status) ? days : 0;
}

bool sameDay(Timestamp a, Timestamp b, const DateCalendar& calendar) {
  return dayDifference(a, b, calendar) == 0;
}

std::optional<Timestamp> make(int year, int month, int day, int hour, int minute, const DateCalendar& calendar) {
  // The day has no upper bound yet, since that depends on the month and is checked below.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59)
    return std::nullopt;
  icu::Calendar* c = calendarAt(calendar, 0);
  if (!c) return std::nullopt;
  // Drops the time set by calendarAt, so none of its fields mix with those set below.
  c->clear();
  c->set(UCAL_EXTENDED_YEAR, year);
  c->set(UCAL_MONTH, month - 1);
  // The month's length is asked for with day 1 in place, because a lenient calendar would roll 31
  // February into March. For April the maximum is 30, so day 31 is refused.
  c->set(UCAL_DATE, 1);
  UErrorCode status = U_ZERO_ERROR;
  const int lastDay = c->getActualMaximum(UCAL_DATE, status);
  if (U_FAILURE(status) || day > lastDay) return std::nullopt;
  c->set(UCAL_DATE, day);
  c->set(UCAL_HOUR_OF_DAY, hour);
  c->set(UCAL_MINUTE, minute);
  c->set(UCAL_SECOND, 0);
  c->set(UCAL_MILLISECOND, 0);
  return timeOf(c);
}

std::optional<Timestamp> onDay(Timestamp day, int hour, int minute, const DateCalendar& calendar) {
  // The fields are a copy, so make may reuse the same cached calendar.
  const WallFields f = fields(day, calendar);
  return make(f.year, f.month, f.day, hour, minute, calendar);
}

} // namespace velmora::WallTime

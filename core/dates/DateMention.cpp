/*
 * Derives what a date chip shows from its record, the current moment and the environment. The
 * label, the emphasis and the next change all count days in the chip's own zone, so they switch at
 * the same midnight. The JSON functions at the end store the four fields and none of the derived
 * values.
 */
#include "core/dates/DateMention.h"

#include "core/dates/DateFormats.h"
#include "core/dates/WallTime.h"
#include "core/foundation/JsonRecord.h"

#include <algorithm>

namespace velmora {

QString DateMention::label(const QLocale& locale) const {
  return mediumDateText(date, locale, timeZoneID, reminder);
}

QString DateMention::label(const DateEnvironment& environment) const {
  return mediumDateText(date, environment.locale, timeZoneID, reminder, environment.zoneID);
}

DateCalendar DateMention::timeZone(const DateEnvironment& environment) const {
  return environment.calendar(timeZoneID);
}

int DateMention::dayOffset(Timestamp from, const DateEnvironment& environment) const {
  return WallTime::dayDifference(from, date, timeZone(environment));
}

QString DateMention::displayLabel(Timestamp now, const DateEnvironment& environment) const {
  const int days = dayOffset(now, environment);
  // This range must match the one relativeDayWord accepts.
  if (days < -1 || days > 1) return label(environment);
  QString word = relativeDayWord(days, environment.locale);
  if (word.isEmpty()) return label(environment);
  if (!reminder) return word;
  return word + QStringLiteral(", ") + shortTimeText(date, environment.locale, timeZoneID, environment.zoneID);
}

// The order of the tests is the precedence. A reminder due at 09:00 today is "today" at 08:00 and
// "elapsed" from 09:00 sharp, while one due tomorrow is "reminder".
DateMention::Emphasis DateMention::emphasis(Timestamp now, bool completed, const DateEnvironment& environment) const {
  if (completed) return Emphasis::completed;
  if (reminder && date <= now) return Emphasis::elapsed;
  if (dayOffset(now, environment) == 0) return Emphasis::today;
  if (reminder) return Emphasis::reminder;
  return Emphasis::neutral;
}

std::optional<Timestamp> DateMention::nextPresentationChange(Timestamp after,
                                                             const DateEnvironment& environment) const {
  const DateCalendar calendar = timeZone(environment);
  std::optional<Timestamp> boundary;
  // A chip from yesterday (-1) still has a change ahead, when its word gives way to the absolute
  // label at midnight. At -2 that has already happened.
  if (WallTime::dayDifference(after, date, calendar) >= -1)
    boundary = WallTime::addingDays(WallTime::startOfDay(after, calendar), 1, calendar);
  // At 08:00, a reminder for 09:00 today gives 09:00, and one for 09:00 tomorrow gives the
  // midnight before it. The comparison is strict because at the due moment emphasis already says
  // elapsed; a caller asking again then moves on to midnight.
  if (reminder && date > after) return boundary ? std::min(date, *boundary) : date;
  return boundary;
}

QStringView rawValue(DateMention::Emphasis emphasis) {
  switch (emphasis) {
  case DateMention::Emphasis::neutral: return u"neutral";
  case DateMention::Emphasis::today: return u"today";
  case DateMention::Emphasis::reminder: return u"reminder";
  case DateMention::Emphasis::elapsed: return u"elapsed";
  case DateMention::Emphasis::completed: return u"completed";
  }
  return u"neutral";
}

DateMention JsonCoding<DateMention>::read(const JsonValue& v) {
  const JsonRecord r(v);
  return {r.required<QString>("id"), r.required<Timestamp>("date"), r.required<bool>("reminder"),
          r.required<QString>("timeZoneID")};
}

void JsonCoding<DateMention>::write(JsonWriter& w, const DateMention& mention) {
  w.beginObject();
  // In key order, so the writer has nothing to reorder.
  w.field("date", mention.date);
  w.field("id", mention.id);
  w.field("reminder", mention.reminder);
  w.field("timeZoneID", mention.timeZoneID);
  w.endObject();
}

} // namespace velmora

/*
 * Turns moments into days and days into moments through Qt's zones, and words a day as seen from
 * now. A moment becomes the date it falls on in the zone, and a day becomes its noon there.
 * label() uses both directions, first comparing the day with those around now, then formatting its
 * noon. An invalid zone is replaced by the system's in each of these steps.
 */
#include "core/tasks/TaskDay.h"

#include "core/dates/DateFormats.h"
#include "core/foundation/JsonCoding.h"

#include <QDateTime>

#include <cmath>

namespace velmora {

namespace {

// An invalid zone stands for the system's own.
QTimeZone usable(const QTimeZone& zone) {
  return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

QDateTime inZone(Timestamp moment, const QTimeZone& zone) {
  // Floor matters before 1970: -0.0005 s is -0.5 ms and must become -1, still 31 December in UTC,
  // where a bare cast would give 0 and the next day.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(moment.unixSeconds() * 1000.0)), usable(zone));
}

TaskDay dayOf(const QDate& date) {
  return {date.year(), date.month(), date.day()};
}

} // namespace

TaskDay TaskDay::containing(Timestamp moment, const QTimeZone& zone) {
  return dayOf(inZone(moment, zone).date());
}

Timestamp TaskDay::date(const QTimeZone& zone) const {
  const QDate calendarDay(year, month, day);
  if (!calendarDay.isValid()) return kDistantPast;
  const QDateTime noon(calendarDay, QTime(12, 0), usable(zone));
  if (!noon.isValid()) return kDistantPast;
  return Timestamp::fromUnixSeconds(static_cast<double>(noon.toMSecsSinceEpoch()) / 1000.0);
}

QString TaskDay::label(Timestamp now, const QTimeZone& zone, const QLocale& locale) const {
  const QDateTime current = inZone(now, zone);
  const TaskDay today = dayOf(current.date());
  if (*this == today) return QStringLiteral("Today");
  // addDays() steps the calendar date, not 24 hours, so a day shortened or lengthened by a clock
  // change does not skew the comparison.
  if (*this == dayOf(current.addDays(1).date())) return QStringLiteral("Tomorrow");
  if (*this == dayOf(current.addDays(-1).date())) return QStringLiteral("Yesterday");
  // The noon and the text must use the same zone, or the formatted date could be a neighbouring
  // day.
  return skeletonDateText(date(zone), year == today.year ? "MMMd" : "yMMMd", locale,
                          QString::fromUtf8(usable(zone).id()));
}

QString TaskDay::contextLabel(Timestamp now, const QTimeZone& zone, const QLocale& locale) const {
  QString text = label(now, zone, locale);
  // These words must match the ones label() returns. A formatted date keeps its capitals.
  if (text == QLatin1StringView("Today") || text == QLatin1StringView("Tomorrow") ||
      text == QLatin1StringView("Yesterday"))
    return text.toLower();
  return text;
}

TaskDay JsonCoding<TaskDay>::read(const JsonValue& v) {
  return {v.required<int>("year"), v.required<int>("month"), v.required<int>("day")};
}

void JsonCoding<TaskDay>::write(JsonWriter& w, const TaskDay& day) {
  w.beginObject();
  w.field("year", day.year);
  w.field("month", day.month);
  w.field("day", day.day);
  w.endObject();
}

} // namespace velmora

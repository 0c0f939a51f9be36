#pragma once
// The record behind a date chip and a task's reminder: an identity, a moment,
// whether a reminder is due at that moment, and the time zone (a time zone
// database name) in which its day and time are read. A zone id that names no
// zone stands for the current zone.
//
// JSON: {"date": seconds since 2001, "id", "reminder", "timeZoneID"}, all four
// required. Equality is over all four fields, the date exact.

#include "core/dates/DateEnvironment.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace velmora {

struct DateMention {
  QString id;
  Timestamp date;
  bool reminder = false;
  QString timeZoneID;

  // The placeholder a chip occupies in a text: U+FFFC.
  static QString character() { return QString(QChar(0xFFFC)); }

  // How a chip is drawn, in this order.
  enum class Emphasis { neutral, today, reminder, elapsed, completed };

  // The chip's absolute label: medium date style, plus the short time when the
  // reminder is on, in the chip's zone. Never fails.
  QString label(const QLocale& locale) const;
  // The same in the environment's locale, an unknown zone read as its zone.
  QString label(const DateEnvironment& environment) const;

  // The calendar of the chip's zone (the current one when the id names none).
  DateCalendar timeZone(const DateEnvironment& environment) const;

  // Whole days from the day of `from` to the chip's day, both read in the
  // chip's zone (not the onlooker's).
  int dayOffset(Timestamp from, const DateEnvironment& environment) const;

  // The label on the chip: "Yesterday", "Today" or "Tomorrow" (the locale's
  // words, plus ", " and the short time with a reminder) within a day of
  // `now`, the absolute label otherwise.
  QString displayLabel(Timestamp now, const DateEnvironment& environment) const;

  Emphasis emphasis(Timestamp now, bool completed, const DateEnvironment& environment) const;

  // When the look next changes: the coming midnight of the chip's zone (for
  // every chip from yesterday on) or, earlier, a reminder still to come.
  // Nothing once the chip's day lies two or more days back.
  std::optional<Timestamp> nextPresentationChange(Timestamp after, const DateEnvironment& environment) const;

  friend bool operator==(const DateMention&, const DateMention&) = default;
};

QStringView rawValue(DateMention::Emphasis emphasis);

template <>
struct JsonCoding<DateMention> {
  static DateMention read(const JsonValue& v);
  static void write(JsonWriter& w, const DateMention& mention);
};

} // namespace velmora

#pragma once
// The record behind a date chip and a task's reminder: an identity, a moment,
// whether a reminder is due at that moment, and the time zone (a time zone
// database name) in which its day and time are read. A zone id that names no
// zone stands for the current zone.
//
// JSON: {"date": seconds since 2001, "id", "reminder", "timeZoneID"}, all four
// required. Equality is over all four fields, the date exact.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"

#include <QLocale>
#include <QString>

namespace velmora {

struct DateMention {
  QString id;
  Timestamp date;
  bool reminder = false;
  QString timeZoneID;

  // The placeholder a chip occupies in a text: U+FFFC.
  static QString character() { return QString(QChar(0xFFFC)); }

  // The chip's absolute label: medium date style, plus the short time when the
  // reminder is on, in the chip's zone. Never fails.
  QString label(const QLocale& locale) const;

  friend bool operator==(const DateMention&, const DateMention&) = default;
};

template <>
struct JsonCoding<DateMention> {
  static DateMention read(const JsonValue& v);
  static void write(JsonWriter& w, const DateMention& mention);
};

} // namespace velmora

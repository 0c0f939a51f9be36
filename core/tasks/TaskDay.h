#pragma once
// A calendar day without a time of day: the unit in which a task is planned
// and given a deadline. The fields are always Gregorian and are never
// validated (an out-of-range month is kept as read). Days order by year, then
// month, then day.
//
// JSON: {"year", "month", "day"}, all three required integers.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <compare>
#include <cstddef>

namespace velmora {

struct TaskDay {
  int year = 0;
  int month = 0;
  int day = 0;

  // The Gregorian day that contains the moment in the given zone.
  static TaskDay containing(Timestamp moment, const QTimeZone& zone);

  // Noon of this day in the zone; the distant past when the fields form no
  // instant there.
  Timestamp date(const QTimeZone& zone) const;

  // "Today", "Tomorrow", "Yesterday" (tried in that order), or else the short
  // date (day of month and abbreviated month, with the year only when it is not
  // the year of today) in the locale's own form, its calendar included.
  QString label(Timestamp now, const QTimeZone& zone, const QLocale& locale) const;
  // label() for use inside a phrase: the three words in lower case.
  QString contextLabel(Timestamp now, const QTimeZone& zone, const QLocale& locale) const;

  friend bool operator==(const TaskDay&, const TaskDay&) = default;
  friend auto operator<=>(const TaskDay&, const TaskDay&) = default;
};

// The earliest moment a day converts to: 0001-01-01T00:00:00Z.
inline constexpr Timestamp kDistantPast{-63114076800.0};

template <>
struct JsonCoding<TaskDay> {
  static TaskDay read(const JsonValue& v);
  static void write(JsonWriter& w, const TaskDay& day);
};

} // namespace velmora

template <>
struct std::hash<velmora::TaskDay> {
  std::size_t operator()(const velmora::TaskDay& d) const noexcept {
    std::size_t h = std::hash<int>()(d.year);
    h = h * 31 + std::hash<int>()(d.month);
    return h * 31 + std::hash<int>()(d.day);
  }
};

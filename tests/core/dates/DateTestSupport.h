#pragma once
// Pinned zones and locale for the date tests: the machine's own (CI runs with
// LANG=C and whatever zone) never enters a result.

#include "core/dates/DateEnvironment.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace velmora::testing {

inline DateEnvironment datesIn(const char* zone, const char* locale = "en_US") {
  return DateEnvironment{nullptr, QString::fromLatin1(zone), QLocale(QString::fromLatin1(locale))};
}

// The instant of a wall time in a zone (not in a gap).
inline Timestamp wallAt(const char* zone, int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const QDateTime time(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(QByteArray(zone)));
  return Timestamp::fromUnixSeconds(double(time.toSecsSinceEpoch()));
}

inline const QString kNarrowSpace = QStringLiteral("\u202F");

} // namespace velmora::testing

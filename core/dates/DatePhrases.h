#pragma once
// Typed days as a person writes them, read the way a date detector would:
// the whole (trimmed, lowercased) text must be one day, optionally with a
// time of day before or after it ("tomorrow 9am", "9am tomorrow", "завтра в
// 9", "в пятницу 15:00"). Resolved in the calendar's zone, at noon unless a
// time is given. Days:
//   "today", "tomorrow", "day after tomorrow", "next week" and the Russian
//   and Kazakh day words; weekdays, full or three letters, optionally after
//   "on", "в"/"во", "this", "next" or "следующий" ("fri": the nearest from
//   today on; "next fri": one to seven days ahead); "in <n> day(s)/week(s)",
//   "через <n> дней/недель"; "<d>[st|nd|rd|th] [of] <month>[,] [yyyy]",
//   "<month>[.] <d>[,] [yyyy]" with English or Russian month names;
//   "<d>.<m>[.yy|.yyyy]"; "yyyy-mm-dd". Without a year a day is this year's
//   unless it has passed, else next year's. Times: see TimePhrases.h.
// Impossible dates and times, and any further words, give nothing.

#include "core/dates/DateEnvironment.h"

#include <optional>

namespace velmora {

std::optional<Timestamp> parseDatePhrase(const QString& text, const DateCalendar& calendar, Timestamp now);

} // namespace velmora

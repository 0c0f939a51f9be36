#pragma once
// English date phrases, matched against the whole (trimmed, lowercased) text
// and resolved in the calendar's zone, at noon unless a time is given:
//   weekdays, full or three letters ("fri": the nearest from today on;
//   "next fri": one to seven days ahead), "day after tomorrow",
//   "in <n> day(s)/week(s)", "<d>[st|nd|rd|th] [of] <month>[,] [yyyy]",
//   "<month>[.] <d>[,] [yyyy]" (without a year: this year's unless that day
//   has passed, else next year's), each optionally followed by
//   "[at] <time>". Impossible dates and trailing words give nothing.

#include "core/dates/DateEnvironment.h"

#include <optional>

namespace velmora {

std::optional<Timestamp> parseDatePhrase(const QString& text, const DateCalendar& calendar, Timestamp now);

} // namespace velmora

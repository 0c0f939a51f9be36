#pragma once
// The editable copy of one date chip while the picker is open, and the two
// parsers that turn typed words into a day or a time of day. The parsers are
// pure and shared by every field where a date is typed (the picker, the
// mention picker's dates, the task planner, the history's jump to a date).
//
// Both parsers give a date or nothing, never more: the sentences telling the
// user that nothing was recognised belong to the callers.

#include "core/dates/DateEnvironment.h"
#include "core/dates/DateMention.h"

#include <optional>

namespace velmora {

struct DateMentionDraft {
  DateMention mention;

  // Holds `existing` unchanged, or a new chip in the current zone at the next
  // whole hour after `now` (or `now` itself when that hour is tomorrow).
  DateMentionDraft(std::optional<DateMention> existing, Timestamp now, const DateEnvironment& environment);

  // The chosen day at the chip's hour and minute, second 0.
  void selectDay(Timestamp day, const DateEnvironment& environment);
  // The chosen time of day on the chip's day, second 0.
  void selectTime(Timestamp time, const DateEnvironment& environment);

  // A typed day: the words "today", "tomorrow", "yesterday", "next week" (and
  // their Russian and Kazakh forms) give that day's midnight; "yyyy-MM-dd"
  // gives midnight or, when no such day exists, nothing at all; then the
  // locale's short, medium and long styles; then a day, with or without a
  // time of day, as people type it in English or Russian (see DatePhrases.h).
  static std::optional<Timestamp> parse(const QString& text, const DateCalendar& calendar, Timestamp now);

  // A typed time of day on `day`: "9", "09:30", "12 am", "11 PM" (the
  // locale's own AM/PM symbols are read too).
  static std::optional<Timestamp> parseTime(const QString& text, const DateCalendar& calendar, Timestamp day);
};

struct HourMinute {
  int hour = 0;
  int minute = 0;
};

// The time-of-day grammar of parseTime, on a trimmed, lowercased text whose
// locale symbols have become "am" and "pm".
std::optional<HourMinute> readTimeOfDay(const QString& text);

} // namespace velmora

/*
 * Works out which days the picker may offer and judges the typed text against them. The
 * constructor fixes the range and the first month; after that the owner writes to query and month,
 * and candidate and message are computed afresh from them at each call. Days are compared as
 * starts of day in the calendar's zone.
 */
#include "Velmora/activity/HistoryDateDraft.h"

#include "core/dates/DateFormats.h"
#include "core/dates/DateMentionDraft.h"

#include <algorithm>

namespace velmora {

HistoryDateDraft::HistoryDateDraft(Timestamp selected, std::optional<AllowedDates> given, Timestamp moment,
                                   DayCalendar days, QLocale language)
    : calendar(std::move(days)), locale(std::move(language)), now(moment) {
  const Timestamp today = calendar.startOfDay(now);
  const Timestamp yearAgo = calendar.startOfDay(calendar.oneYearBefore(today).value_or(today.adding(-366 * 86400.0)));
  // With today at 10 March 2026, a given range of 1 January 2024 to 31 December 2026 becomes 10
  // March 2025 to 10 March 2026.
  Timestamp lower = std::max(given ? calendar.startOfDay(given->lower) : yearAgo, yearAgo);
  const Timestamp upper = std::min(given ? calendar.startOfDay(given->upper) : today, today);
  // std::clamp below needs lower not to exceed upper. A range that starts after today shrinks to
  // today alone.
  if (lower > upper) lower = upper;
  range = {lower, upper};
  month = std::clamp(calendar.startOfDay(selected), lower, upper);
}

std::optional<Timestamp> HistoryDateDraft::parsedDay() const {
  const DateCalendar words{QString::fromUtf8(calendar.zone().id()), locale};
  const std::optional<Timestamp> parsed = DateMentionDraft::parse(query, words, now);
  if (!parsed) return std::nullopt;
  return calendar.startOfDay(*parsed);
}

std::optional<Timestamp> HistoryDateDraft::candidate() const {
  const std::optional<Timestamp> day = parsedDay();
  if (!day || !range.contains(*day)) return std::nullopt;
  return day;
}

QString HistoryDateDraft::dayText(Timestamp day) const {
  return mediumDateText(day, locale, QString::fromUtf8(calendar.zone().id()));
}

QString HistoryDateDraft::message() const {
  if (query.trimmed().isEmpty()) return QStringLiteral("Choose a day, or type a date above.");
  const std::optional<Timestamp> day = parsedDay();
  if (!day) return QStringLiteral("Try a date like %1.").arg(dayText(range.upper));
  // This tests against today, not range.upper. If the range ends on 5 March and today is the 10th,
  // the 12th gets this sentence and the 7th gets the one below.
  if (*day > calendar.startOfDay(now)) return QStringLiteral("Choose today or an earlier day.");
  return QStringLiteral("Choose a day from %1 to %2.").arg(dayText(range.lower), dayText(range.upper));
}

} // namespace velmora

#include "core/dates/DatePhrases.h"

#include "core/dates/DateMentionDraft.h"
#include "core/dates/WallTime.h"

#include <QRegularExpression>

#include <array>

namespace velmora {

namespace {

constexpr int kPhraseNoon = 12;

constexpr std::array<QStringView, 12> kPhraseMonths{u"january", u"february", u"march",     u"april",
                                                    u"may",     u"june",     u"july",      u"august",
                                                    u"september", u"october", u"november", u"december"};
// Sunday first, as the calendar counts weekdays (1 = Sunday).
constexpr std::array<QStringView, 7> kPhraseWeekdays{u"sunday",   u"monday", u"tuesday", u"wednesday",
                                                     u"thursday", u"friday", u"saturday"};

// 1-12 for a month's full name, its first three letters or "sept".
int phraseMonth(const QString& word) {
  if (word == u"sept") return 9;
  for (std::size_t i = 0; i < kPhraseMonths.size(); ++i)
    if (word == kPhraseMonths[i] || (word.size() == 3 && kPhraseMonths[i].startsWith(word))) return int(i) + 1;
  return 0;
}

// 1-7 (Sunday first) for a weekday's full name or its first three letters.
int phraseWeekday(const QString& word) {
  for (std::size_t i = 0; i < kPhraseWeekdays.size(); ++i)
    if (word == kPhraseWeekdays[i] || (word.size() == 3 && kPhraseWeekdays[i].startsWith(word))) return int(i) + 1;
  return 0;
}

// A day `days` after today at the time.
std::optional<Timestamp> daysAhead(int days, HourMinute time, const DateCalendar& calendar, Timestamp now) {
  const Timestamp day = WallTime::addingDays(WallTime::startOfDay(now, calendar), days, calendar);
  return WallTime::onDay(day, time.hour, time.minute, calendar);
}

// A day of a month; without a year, this year's unless its day has passed.
std::optional<Timestamp> monthDay(int month, int day, const QString& yearText, HourMinute time,
                                  const DateCalendar& calendar, Timestamp now) {
  if (month == 0) return std::nullopt;
  if (!yearText.isEmpty()) return WallTime::make(yearText.toInt(), month, day, time.hour, time.minute, calendar);
  const WallFields today = WallTime::fields(now, calendar);
  for (int year : {today.year, today.year + 1}) {
    const auto date = WallTime::make(year, month, day, time.hour, time.minute, calendar);
    if (date && WallTime::dayDifference(now, *date, calendar) >= 0) return date;
    // 29 February: next year may not have one; keep looking only as far as
    // the next year, like every other day.
  }
  return std::nullopt;
}

std::optional<Timestamp> phraseDay(const QString& text, HourMinute time, const DateCalendar& calendar,
                                   Timestamp now) {
  if (text == u"day after tomorrow") return daysAhead(2, time, calendar, now);

  static const QRegularExpression inDays(QStringLiteral("^in (\\d{1,4}) (day|days|week|weeks)$"));
  if (const auto m = inDays.match(text); m.hasMatch()) {
    const int count = m.captured(1).toInt();
    return daysAhead(m.captured(2).startsWith(u'w') ? count * 7 : count, time, calendar, now);
  }

  static const QRegularExpression weekday(QStringLiteral("^(next )?([a-z]+)$"));
  if (const auto m = weekday.match(text); m.hasMatch()) {
    const int wanted = phraseWeekday(m.captured(2));
    if (wanted == 0) return std::nullopt;
    const int current = WallTime::fields(now, calendar).weekday;
    int ahead = (wanted - current + 7) % 7;
    if (m.hasCaptured(1) && ahead == 0) ahead = 7;
    return daysAhead(ahead, time, calendar, now);
  }

  static const QRegularExpression dayMonth(
      QStringLiteral("^(\\d{1,2})(?:st|nd|rd|th)? (?:of )?([a-z]+)\\.?(?:,? (\\d{4}))?$"));
  if (const auto m = dayMonth.match(text); m.hasMatch())
    return monthDay(phraseMonth(m.captured(2)), m.captured(1).toInt(), m.captured(3), time, calendar, now);

  static const QRegularExpression monthFirst(
      QStringLiteral("^([a-z]+)\\.? (\\d{1,2})(?:st|nd|rd|th)?(?:,? (\\d{4}))?$"));
  if (const auto m = monthFirst.match(text); m.hasMatch())
    return monthDay(phraseMonth(m.captured(1)), m.captured(2).toInt(), m.captured(3), time, calendar, now);

  return std::nullopt;
}

} // namespace

std::optional<Timestamp> parseDatePhrase(const QString& typed, const DateCalendar& calendar, Timestamp now) {
  // Runs of white space count as one space; typed texts are short, and a
  // bound keeps the expressions' work small for anything pasted.
  if (typed.size() > 64) return std::nullopt;
  const QString text = typed.simplified().toLower();
  if (text.isEmpty()) return std::nullopt;
  if (const auto day = phraseDay(text, {kPhraseNoon, 0}, calendar, now)) return day;

  static const QRegularExpression withTime(
      QStringLiteral("^(.+?) (?:at )?(\\d{1,2}(?::\\d{2})? ?(?:am|pm)?)$"));
  const auto m = withTime.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const std::optional<HourMinute> time = readTimeOfDay(m.captured(2));
  if (!time) return std::nullopt;
  return phraseDay(m.captured(1), *time, calendar, now);
}

} // namespace velmora

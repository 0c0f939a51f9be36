#include "core/dates/DatePhrases.h"

#include "core/dates/DateMentionDraft.h"
#include "core/dates/DateWords.h"
#include "core/dates/TimePhrases.h"
#include "core/dates/WallTime.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace velmora {

namespace {

constexpr HourMinute kPhraseNoon{12, 0};

// The words that may stand before a weekday: "on friday", "в пятницу",
// "во вторник".
constexpr std::array<QStringView, 3> kWeekdayLeads{u"on ", u"\u0432 ", u"\u0432\u043E "};

// A day `days` after today at the time.
std::optional<Timestamp> daysAhead(int days, HourMinute time, const DateCalendar& calendar, Timestamp now) {
  const Timestamp day = WallTime::addingDays(WallTime::startOfDay(now, calendar), days, calendar);
  return WallTime::onDay(day, time.hour, time.minute, calendar);
}

// A day of a month; without a year, this year's unless its day has passed.
std::optional<Timestamp> monthDay(int month, int day, std::optional<int> year, HourMinute time,
                                  const DateCalendar& calendar, Timestamp now) {
  if (month == 0) return std::nullopt;
  if (year) return WallTime::make(*year, month, day, time.hour, time.minute, calendar);
  const WallFields today = WallTime::fields(now, calendar);
  // 29 February: next year may not have one; look only as far as the next
  // year, like every other day.
  for (int candidate : {today.year, today.year + 1}) {
    const auto date = WallTime::make(candidate, month, day, time.hour, time.minute, calendar);
    if (date && WallTime::dayDifference(now, *date, calendar) >= 0) return date;
  }
  return std::nullopt;
}

std::optional<int> yearIn(const QRegularExpressionMatch& match, int group) {
  if (!match.hasCaptured(group)) return std::nullopt;
  const int year = match.captured(group).toInt();
  return match.capturedLength(group) == 2 ? 2000 + year : year;
}

// "friday", "next fri", "в пятницу", "в следующую среду".
std::optional<Timestamp> weekdayDay(QString text, HourMinute time, const DateCalendar& calendar, Timestamp now) {
  for (QStringView lead : kWeekdayLeads)
    if (text.startsWith(lead)) {
      text.remove(0, lead.size());
      break;
    }
  const QStringList words = text.split(u' ');
  if (words.size() > 2) return std::nullopt;
  const bool next = words.size() == 2 && isNextWord(words.front());
  if (words.size() == 2 && !next && words.front() != u"this") return std::nullopt;
  const int wanted = weekdayNamed(words.back());
  if (wanted == 0) return std::nullopt;
  const int current = WallTime::fields(now, calendar).weekday;
  int ahead = (wanted - current + 7) % 7;
  if (next && ahead == 0) ahead = 7;
  return daysAhead(ahead, time, calendar, now);
}

std::optional<Timestamp> phraseDay(const QString& text, HourMinute time, const DateCalendar& calendar, Timestamp now) {
  if (const std::optional<int> days = relativeDayWord(text)) return daysAhead(*days, time, calendar, now);

  static const QRegularExpression inDays(QStringLiteral("^in (\\d{1,4}) (day|days|week|weeks)$"));
  if (const auto m = inDays.match(text); m.hasMatch()) {
    const int count = m.captured(1).toInt();
    return daysAhead(m.captured(2).startsWith(u'w') ? count * 7 : count, time, calendar, now);
  }
  // "через 3 дня", "через неделю", "через 2 недели".
  static const QRegularExpression laterDays(QStringLiteral(
      "^\u0447\u0435\u0440\u0435\u0437 (?:(\\d{1,4}) )?(\u0434\u0435\u043D\u044C|\u0434\u043D\u044F|"
      "\u0434\u043D\u0435\u0439|\u043D\u0435\u0434\u0435\u043B\u044E|\u043D\u0435\u0434\u0435\u043B\u0438|"
      "\u043D\u0435\u0434\u0435\u043B\u044C)$"));
  if (const auto m = laterDays.match(text); m.hasMatch()) {
    const int count = m.hasCaptured(1) ? m.captured(1).toInt() : 1;
    return daysAhead(m.captured(2).startsWith(u'\u043D') ? count * 7 : count, time, calendar, now);
  }

  if (const auto day = weekdayDay(text, time, calendar, now)) return day;

  // "15 december", "15th of dec, 2026", "15 декабря 2026 г.".
  static const QRegularExpression dayMonth(QStringLiteral(
      "^(\\d{1,2})(?:st|nd|rd|th)? (?:of )?(\\p{L}+)\\.?(?:,? (\\d{4})(?: \u0433\\.?| \u0433\u043E\u0434\u0430)?)?$"));
  if (const auto m = dayMonth.match(text); m.hasMatch())
    return monthDay(monthNamed(m.capturedView(2)), m.captured(1).toInt(), yearIn(m, 3), time, calendar, now);

  static const QRegularExpression monthFirst(
      QStringLiteral("^(\\p{L}+)\\.? (\\d{1,2})(?:st|nd|rd|th)?(?:,? (\\d{4}))?$"));
  if (const auto m = monthFirst.match(text); m.hasMatch())
    return monthDay(monthNamed(m.capturedView(1)), m.captured(2).toInt(), yearIn(m, 3), time, calendar, now);

  // Day first, as written where dots part the numbers: "15.12", "15.12.2026".
  static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})(?:\\.(\\d{4}|\\d{2}))?\\.?$"));
  if (const auto m = dotted.match(text); m.hasMatch())
    return monthDay(m.captured(2).toInt(), m.captured(1).toInt(), yearIn(m, 3), time, calendar, now);

  static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
  if (const auto m = iso.match(text); m.hasMatch())
    return WallTime::make(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), time.hour, time.minute,
                          calendar);
  return std::nullopt;
}

} // namespace

std::optional<Timestamp> parseDatePhrase(const QString& typed, const DateCalendar& calendar, Timestamp now) {
  // Typed texts are short; a bound keeps the work small for anything pasted.
  if (typed.size() > 64) return std::nullopt;
  // Runs of white space count as one space.
  const QString text = typed.simplified().toLower().replace(u'\u0451', u'\u0435'); // ё reads as е
  if (text.isEmpty()) return std::nullopt;
  // A day word alone is the first step's, exactly as in its table ("next
  // week", not "next  week"); here it only carries a time.
  if (!plainDayWord(text))
    if (const auto day = phraseDay(text, kPhraseNoon, calendar, now)) return day;

  // A time after the day ("tomorrow 9am", "завтра в 9"), then before it
  // ("9am tomorrow"), where a bare number is too easily something else.
  const QStringList words = text.split(u' ');
  for (qsizetype split = 1; split < words.size(); ++split) {
    const QString day = words.first(split).join(u' ');
    const QString rest = words.sliced(split).join(u' ');
    if (const auto time = readTimePhrase(rest, false))
      if (const auto date = phraseDay(day, *time, calendar, now)) return date;
    if (const auto time = readTimePhrase(day, true))
      if (const auto date = phraseDay(rest, *time, calendar, now)) return date;
  }
  return std::nullopt;
}

} // namespace velmora

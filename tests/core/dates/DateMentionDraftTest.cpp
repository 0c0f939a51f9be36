/*
 * Checks how a date chip is drafted: the date a new one starts with, how picking a day or a time
 * changes it, and how typed text becomes a moment. Typed text goes through parse, which needs a
 * day and may take a time with it, or through parseTime, which reads a time alone and places it on
 * a given day. Text that cannot be read as a whole gives no value. Expected moments are New York
 * wall times, so daylight saving changes are part of what is checked.
 */
#include "core/dates/DateMentionDraft.h"
#include "tests/core/dates/DateTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

const DateEnvironment kDraftNewYork = datesIn("America/New_York");
// Built from kDraftNewYork, so it must stay below it: globals in one source file are initialised
// in the order they are written.
const DateCalendar kDraftCalendar = kDraftNewYork.currentCalendar();

// Leaving out the hour means midnight, which the parsing tables use to tell a bare day from one
// that was given noon.
Timestamp newYork(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return wallAt("America/New_York", year, month, day, hour, minute, second);
}

TEST(DateMentionDraft, ANewChipStartsAtTheNextWholeHourOfToday) {
  const DateMentionDraft morning(std::nullopt, newYork(2026, 10, 14, 10, 20), kDraftNewYork);
  EXPECT_EQ(morning.mention.date, newYork(2026, 10, 14, 11, 0));
  EXPECT_FALSE(morning.mention.reminder);
  EXPECT_EQ(morning.mention.timeZoneID, QStringLiteral("America/New_York"));
  // 36 characters is the length of a UUID with hyphens and without braces; comparing the id with
  // its own upper case rules out small letters.
  EXPECT_EQ(morning.mention.id.size(), 36);
  EXPECT_EQ(morning.mention.id, morning.mention.id.toUpper());

  // Late in the evening the next hour is tomorrow: the moment itself.
  const Timestamp late = newYork(2026, 10, 14, 23, 40, 15);
  EXPECT_EQ(DateMentionDraft(std::nullopt, late, kDraftNewYork).mention.date, late);
  // On the hour, the next one.
  EXPECT_EQ(DateMentionDraft(std::nullopt, newYork(2026, 10, 14, 10), kDraftNewYork).mention.date,
            newYork(2026, 10, 14, 11));
  // 01:20 before the spring gap: 02:00 does not exist, so 03:00.
  EXPECT_EQ(DateMentionDraft(std::nullopt, newYork(2026, 3, 8, 1, 20), kDraftNewYork).mention.date,
            newYork(2026, 3, 8, 3, 0));

  // An existing mention is taken over whole: neither its past date nor its unknown zone "Nowhere"
  // is replaced by the defaults for a new chip.
  const DateMention existing{QStringLiteral("X"), Timestamp{5}, true, QStringLiteral("Nowhere")};
  EXPECT_EQ(DateMentionDraft(existing, newYork(2026, 1, 1), kDraftNewYork).mention, existing);
}

TEST(DateMentionDraft, ChoosingADayKeepsTheTimeAndChoosingATimeKeepsTheDay) {
  DateMentionDraft draft(
      DateMention{QStringLiteral("D"), newYork(2026, 10, 14, 9, 45, 30), true, QStringLiteral("America/New_York")},
      Timestamp{}, kDraftNewYork);
  // Only the day of the argument counts, so its 18:05 is ignored and 9:45 stays. The 30 seconds of
  // the old time are dropped.
  draft.selectDay(newYork(2026, 12, 1, 18, 5), kDraftNewYork);
  EXPECT_EQ(draft.mention.date, newYork(2026, 12, 1, 9, 45));
  // The other way round: the year 2020 is ignored, 16:30 is taken and its 59 seconds are cut off.
  draft.selectTime(newYork(2020, 1, 1, 16, 30, 59), kDraftNewYork);
  EXPECT_EQ(draft.mention.date, newYork(2026, 12, 1, 16, 30));
}

TEST(DateMentionDraftParse, WordsAndIsoDaysGiveMidnight) {
  const Timestamp now = newYork(2026, 10, 14, 10, 20);
  struct WordCase {
    const char16_t* typed;
    std::optional<Timestamp> day;
  };
  // Case and outer white space do not matter, but the double space inside "next  week" does. ISO
  // days need two-digit months and days, and an impossible one such as 2025-02-30 is refused
  // instead of rolling over into March.
  const WordCase cases[] = {
      {u"  Tomorrow \n", newYork(2026, 10, 15)},
      {u"today", newYork(2026, 10, 14)},
      {u"YESTERDAY", newYork(2026, 10, 13)},
      {u"next week", newYork(2026, 10, 21)},
      {u"\u043D\u0430 \u0441\u043B\u0435\u0434\u0443\u044E\u0449\u0435\u0439 \u043D\u0435\u0434\u0435\u043B\u0435",
       newYork(2026, 10, 21)},
      {u"\u0435\u0440\u0442\u0435\u04A3", newYork(2026, 10, 15)},
      {u"next  week", std::nullopt},
      {u"2025-03-05", newYork(2025, 3, 5)},
      {u"2025-02-30", std::nullopt},
      {u"2025-13-01", std::nullopt},
      {u"2025-3-5", std::nullopt},
  };
  for (const WordCase& c : cases)
    EXPECT_EQ(DateMentionDraft::parse(QString::fromUtf16(c.typed), kDraftCalendar, now), c.day)
        << QString::fromUtf16(c.typed).toStdString();
}

TEST(DateMentionDraftParse, LocaleStylesAndPhrases) {
  // Wednesday, 14 October 2026.
  const Timestamp now = newYork(2026, 10, 14, 10, 20);
  struct PhraseCase {
    const char* typed;
    std::optional<Timestamp> date;
  };
  // Dates in the locale's own styles give midnight, while phrases without a time give noon. A date
  // without a year means its next occurrence, today included: "oct 14" stays in 2026 but "oct 1"
  // moves to 2027. In the same way "wednesday" is today and "next wed" is the 21st, yet "next
  // friday" is the coming Friday, the 16th. Unfinished words such as "tod" and trailing words such
  // as "please" give nothing.
  const PhraseCase cases[] = {
      {"10/15/26", newYork(2026, 10, 15)},
      {"Oct 15, 2026", newYork(2026, 10, 15)},
      {"October 15, 2026", newYork(2026, 10, 15)},
      {"15 Oct 2026", newYork(2026, 10, 15, 12)},
      {"15th of October, 2026", newYork(2026, 10, 15, 12)},
      {"oct 15", newYork(2026, 10, 15, 12)},
      {"oct 14", newYork(2026, 10, 14, 12)},
      {"oct 1", newYork(2027, 10, 1, 12)},
      {"Sept. 3rd 2027", newYork(2027, 9, 3, 12)},
      {"fri", newYork(2026, 10, 16, 12)},
      {"wednesday", newYork(2026, 10, 14, 12)},
      {"next wed", newYork(2026, 10, 21, 12)},
      {"next friday at 9am", newYork(2026, 10, 16, 9)},
      {"day after tomorrow", newYork(2026, 10, 16, 12)},
      {"in 3 days", newYork(2026, 10, 17, 12)},
      {"in 2 weeks 18:30", newYork(2026, 10, 28, 18, 30)},
      {"oct 15 at 9:30 pm", newYork(2026, 10, 15, 21, 30)},
      {"15 oct 2026 at 12am", newYork(2026, 10, 15, 0)},
      {"to", std::nullopt},
      {"tod", std::nullopt},
      {"rem", std::nullopt},
      {"qwerty", std::nullopt},
      {"15 oct 2026 please", std::nullopt},
      {"31 feb 2026", std::nullopt},
      {"feb 30", std::nullopt},
      {"oct 15 at 25", std::nullopt},
      {"next", std::nullopt},
      {"in days", std::nullopt},
  };
  for (const PhraseCase& c : cases)
    EXPECT_EQ(DateMentionDraft::parse(QString::fromLatin1(c.typed), kDraftCalendar, now), c.date) << c.typed;
}

// What people type for a day and a time, each read as the whole text.
TEST(DateMentionDraftParse, DaysWithTimesOfDayInEnglishAndRussian) {
  // Wednesday, 14 October 2026, 10:20 in New York.
  const Timestamp now = newYork(2026, 10, 14, 10, 20);
  struct TypedCase {
    const char* typed;
    std::optional<Timestamp> date;
  };
  // A time may stand before or after the day. Dotted dates are day first: "15.12" is 15 December,
  // "1.10" has passed and so means 2027, and "15.13" is refused. A bare number is no time in front
  // of the day, so "9 tomorrow" fails where "9am tomorrow" works. A time without a day, such as
  // "9am", gives nothing here. Words for a part of the day set the half: 7 in the evening is
  // 19:00, while 13 in the evening is refused.
  const TypedCase cases[] = {
      {"tomorrow 9am", newYork(2026, 10, 15, 9)},
      {"Tomorrow at 9:30", newYork(2026, 10, 15, 9, 30)},
      {"today 14:30", newYork(2026, 10, 14, 14, 30)},
      {"today at noon", newYork(2026, 10, 14, 12)},
      {"tomorrow midnight", newYork(2026, 10, 15, 0)},
      {"tomorrow 9 a.m.", newYork(2026, 10, 15, 9)},
      {"9am tomorrow", newYork(2026, 10, 15, 9)},
      {"at 3pm tomorrow", newYork(2026, 10, 15, 15)},
      {"day after tomorrow 8pm", newYork(2026, 10, 16, 20)},
      {"next week 9:00", newYork(2026, 10, 21, 9)},
      {"friday", newYork(2026, 10, 16, 12)},
      {"friday 3pm", newYork(2026, 10, 16, 15)},
      {"on friday at noon", newYork(2026, 10, 16, 12)},
      {"next friday at 3pm", newYork(2026, 10, 16, 15)},
      {"next wednesday 9am", newYork(2026, 10, 21, 9)},
      {"Dec 15", newYork(2026, 12, 15, 12)},
      {"dec 15 9:30", newYork(2026, 12, 15, 9, 30)},
      {"15 December", newYork(2026, 12, 15, 12)},
      {"15 December 14:30", newYork(2026, 12, 15, 14, 30)},
      {"15.12", newYork(2026, 12, 15, 12)},
      {"15.12 at 9am", newYork(2026, 12, 15, 9)},
      {"15.12.2027", newYork(2027, 12, 15, 12)},
      {"1.10", newYork(2027, 10, 1, 12)},
      {"2026-12-15 9:30", newYork(2026, 12, 15, 9, 30)},
      {"2026-12-15 at 3pm", newYork(2026, 12, 15, 15)},
      // Russian.
      {"\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 9", newYork(2026, 10, 15, 9)},            // завтра в 9
      {"\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 9:30", newYork(2026, 10, 15, 9, 30)},     // завтра в 9:30
      {"\u0432 \u043f\u044f\u0442\u043d\u0438\u0446\u0443 15:00", newYork(2026, 10, 16, 15)}, // в пятницу 15:00
      {"\u0432 \u043f\u044f\u0442\u043d\u0438\u0446\u0443 \u0432 15:00", newYork(2026, 10, 16, 15)},
      {"\u043f\u044f\u0442\u043d\u0438\u0446\u0430", newYork(2026, 10, 16, 12)}, // пятница
      // в следующую среду
      {"\u0432 \u0441\u043b\u0435\u0434\u0443\u044e\u0449\u0443\u044e \u0441\u0440\u0435\u0434\u0443",
       newYork(2026, 10, 21, 12)},
      // во вторник в 10 утра
      {"\u0432\u043e \u0432\u0442\u043e\u0440\u043d\u0438\u043a \u0432 10 \u0443\u0442\u0440\u0430",
       newYork(2026, 10, 20, 10)},
      // сегодня в 7 вечера
      {"\u0441\u0435\u0433\u043e\u0434\u043d\u044f \u0432 7 \u0432\u0435\u0447\u0435\u0440\u0430",
       newYork(2026, 10, 14, 19)},
      // завтра в 3 часа дня, завтра в 2 ночи
      {"\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 3 \u0447\u0430\u0441\u0430 \u0434\u043d\u044f",
       newYork(2026, 10, 15, 15)},
      {"\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 2 \u043d\u043e\u0447\u0438", newYork(2026, 10, 15, 2)},
      // послезавтра в полдень
      {"\u043f\u043e\u0441\u043b\u0435\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 "
       "\u043f\u043e\u043b\u0434\u0435\u043d\u044c",
       newYork(2026, 10, 16, 12)},
      {"15 \u0434\u0435\u043a\u0430\u0431\u0440\u044f", newYork(2026, 12, 15, 12)}, // 15 декабря
      {"15 \u0434\u0435\u043a\u0430\u0431\u0440\u044f \u0432 10:00", newYork(2026, 12, 15, 10)},
      {"1 \u044f\u043d\u0432\u0430\u0440\u044f 2027 \u0433.", newYork(2027, 1, 1, 12)},   // 1 января 2027 г.
      {"\u0447\u0435\u0440\u0435\u0437 3 \u0434\u043d\u044f", newYork(2026, 10, 17, 12)}, // через 3 дня
      // Not a day and a time as a whole.
      {"tomorrow 25:00", std::nullopt},
      {"tomorrow 9:75", std::nullopt},
      {"tomorrow 13pm", std::nullopt},
      {"tomorrow 9am please", std::nullopt},
      {"9am", std::nullopt},
      {"at noon", std::nullopt},
      {"9 tomorrow", std::nullopt},
      {"31.02", std::nullopt},
      {"15.13", std::nullopt},
      {"2026-02-30 9am", std::nullopt},
      {"friday the", std::nullopt},
      {"next next friday", std::nullopt},
      {"\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 13 \u0432\u0435\u0447\u0435\u0440\u0430", std::nullopt},
  };
  for (const TypedCase& c : cases)
    EXPECT_EQ(DateMentionDraft::parse(QString::fromUtf8(c.typed), kDraftCalendar, now), c.date) << c.typed;
}

TEST(DateMentionDraftParse, TimesOfDay) {
  // Only the date of this moment is used. Its 15:00 must not show up in the results, which take
  // the hour and minute from the text.
  const Timestamp day = newYork(2026, 10, 14, 15, 0);
  struct TimeCase {
    const char* typed;
    int hour; // -1: none
    int minute;
  };
  // Minutes need two digits and stay below 60, and hours end at 23. With am or pm the hour runs
  // from 1 to 12, so "0pm" and "13pm" fail, "12 am" is 0:00 and "12pm" is 12:00. "noon" is refused
  // here, although parse accepts it after a day.
  const TimeCase cases[] = {{"9", 9, 0},      {"09:30", 9, 30},   {"9:5", -1, 0},  {"9:60", -1, 0},
                            {"24", -1, 0},    {"0pm", -1, 0},     {"12 am", 0, 0}, {"12pm", 12, 0},
                            {"11 PM", 23, 0}, {" 7:05am ", 7, 5}, {"13pm", -1, 0}, {"noon", -1, 0}};
  for (const TimeCase& c : cases) {
    const auto parsed = DateMentionDraft::parseTime(QString::fromLatin1(c.typed), kDraftCalendar, day);
    if (c.hour < 0)
      EXPECT_EQ(parsed, std::nullopt) << c.typed;
    else
      EXPECT_EQ(parsed, newYork(2026, 10, 14, c.hour, c.minute)) << c.typed;
  }
  // Into the spring gap: the next valid time. A repeated hour: its first time.
  EXPECT_EQ(DateMentionDraft::parseTime(QStringLiteral("2:30"), kDraftCalendar, newYork(2026, 3, 8, 12)),
            Timestamp::fromUnixSeconds(QDateTime(QDate(2026, 3, 8), QTime(7, 0), QTimeZone::utc()).toSecsSinceEpoch()));
  // Both expectations are written in UTC because the wall time alone would not settle them. In
  // spring, 2:30 does not exist and becomes 3:00, which is 7:00 UTC. In autumn, 1:30 comes twice,
  // at 5:30 and 6:30 UTC, and the earlier one is expected.
  EXPECT_EQ(
      DateMentionDraft::parseTime(QStringLiteral("1:30"), kDraftCalendar, newYork(2025, 11, 2, 12)),
      Timestamp::fromUnixSeconds(QDateTime(QDate(2025, 11, 2), QTime(5, 30), QTimeZone::utc()).toSecsSinceEpoch()));
  // The locale's own symbols.
  const DateCalendar greek{QStringLiteral("America/New_York"), QLocale(QStringLiteral("el_GR"))};
  // The symbol after the 3 is understood because this calendar carries the el_GR locale; it works
  // like pm and gives 15:00.
  EXPECT_EQ(DateMentionDraft::parseTime(QStringLiteral("3 \u03BC.\u03BC."), greek, day), newYork(2026, 10, 14, 15));
}

} // namespace

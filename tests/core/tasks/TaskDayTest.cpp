/*
 * Tests a calendar day that carries no zone of its own: how it is found from a moment, turned back
 * into one, ordered, put into words and written as JSON. Moments are built in UTC and the zone is
 * passed to each call, so the results do not hang on the zone of the machine. The label tests
 * share one fixed "now" for the same reason.
 */
#include "core/tasks/TaskDay.h"
#include "core/foundation/JsonCoding.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <set>

using namespace velmora;

namespace {

Timestamp utc(int y, int mo, int d, int h, int mi) {
  return Timestamp::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC));
}

const QLocale kEnglish(QStringLiteral("en_US"));

TEST(TaskDay, IsTheDayOfTheMomentInTheGivenZone) {
  // 23:30 in Tokyo is still 14:30 UTC of the same day; in Los Angeles it is the day before.
  const Timestamp moment = utc(2025, 3, 10, 14, 30);
  EXPECT_EQ(TaskDay::containing(moment, QTimeZone("Asia/Tokyo")), (TaskDay{2025, 3, 10}));
  // One hour later it is 00:30 in Tokyo, so the day has moved on although the UTC date has not.
  EXPECT_EQ(TaskDay::containing(utc(2025, 3, 10, 15, 30), QTimeZone("Asia/Tokyo")), (TaskDay{2025, 3, 11}));
  // Los Angeles is on summer time (UTC-7) by then, so 05:00 UTC is 22:00 of the 9th.
  EXPECT_EQ(TaskDay::containing(utc(2025, 3, 10, 5, 0), QTimeZone("America/Los_Angeles")), (TaskDay{2025, 3, 9}));
}

TEST(TaskDay, DateIsNoonInTheZoneOrTheDistantPast) {
  const QTimeZone berlin("Europe/Berlin");
  const Timestamp noon = TaskDay{2025, 7, 1}.date(berlin);
  // Berlin is at UTC+2 in July, so its noon is 10:00 UTC.
  EXPECT_EQ(noon, utc(2025, 7, 1, 10, 0));
  EXPECT_EQ(TaskDay::containing(noon, berlin), (TaskDay{2025, 7, 1}));
  // The struct can hold month 13, but no such date exists: the answer is the distant past, not
  // January of the next year.
  EXPECT_EQ((TaskDay{2025, 13, 1}.date(berlin)), kDistantPast);
}

TEST(TaskDay, OrdersByYearMonthDayAndHashesEqualDaysAlike) {
  EXPECT_LT((TaskDay{2024, 12, 31}), (TaskDay{2025, 1, 1}));
  EXPECT_LT((TaskDay{2025, 1, 31}), (TaskDay{2025, 2, 1}));
  EXPECT_EQ(std::hash<TaskDay>()({2025, 1, 1}), std::hash<TaskDay>()({2025, 1, 1}));
}

TEST(TaskDayLabel, UsesWordsNearTodayAndTheYearOnlyWhenItDiffers) {
  const QTimeZone zone("Europe/Berlin");
  // This is 12:00 in Berlin, still 2025, and 00:00 on January 1, 2026 in Apia (UTC+13).
  const Timestamp newYearsEve = utc(2025, 12, 31, 11, 0);
  struct Case {
    TaskDay day;
    const char* label;
    const char* context;
  };
  // The words win over the year: January 1, 2026 is "Tomorrow", while January 2, two days off,
  // shows its year.
  for (const Case& c :
       {Case{{2025, 12, 31}, "Today", "today"}, Case{{2026, 1, 1}, "Tomorrow", "tomorrow"},
        Case{{2025, 12, 30}, "Yesterday", "yesterday"}, Case{{2025, 12, 2}, "Dec 2", "Dec 2"},
        Case{{2026, 1, 2}, "Jan 2, 2026", "Jan 2, 2026"}, Case{{2024, 12, 31}, "Dec 31, 2024", "Dec 31, 2024"}}) {
    EXPECT_EQ(c.day.label(newYearsEve, zone, kEnglish), QString::fromUtf8(c.label));
    EXPECT_EQ(c.day.contextLabel(newYearsEve, zone, kEnglish), QString::fromUtf8(c.context));
  }
  // Another calendar formats the label, never the fields.
  EXPECT_EQ((TaskDay{2026, 1, 3}.label(newYearsEve, zone, QLocale(QStringLiteral("th_TH")))),
            QStringLiteral("3 ม.ค. 2569"));
  // The formats kept between labels answer for their own locale, form and
  // zone only, whatever came before.
  const QTimeZone samoa("Pacific/Apia");
  // The second round asks again after the other locale, form and zone have been used.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ((TaskDay{2025, 12, 2}.label(newYearsEve, zone, kEnglish)), QStringLiteral("Dec 2"));
    EXPECT_EQ((TaskDay{2025, 12, 2}.label(newYearsEve, zone, QLocale(QStringLiteral("de_DE")))),
              QStringLiteral("2. Dez."));
    EXPECT_EQ((TaskDay{2024, 12, 2}.label(newYearsEve, zone, kEnglish)), QStringLiteral("Dec 2, 2024"));
    // In Apia it is 2026 already: the same day takes its year there.
    EXPECT_EQ((TaskDay{2025, 12, 2}.label(newYearsEve, samoa, kEnglish)), QStringLiteral("Dec 2, 2025"));
  }
}

TEST(TaskDayJson, RequiresAllThreeIntegers) {
  EXPECT_EQ(encodeJson(TaskDay{2025, 3, 9}), QByteArray(R"({"day":9,"month":3,"year":2025})"));
  // Reading checks that the values are integers, not that they name a date, and passes over
  // unknown keys.
  EXPECT_EQ(decodeJson<TaskDay>(R"({"day":9,"month":13,"year":2025,"x":1})"), (TaskDay{2025, 13, 9}));
  for (const char* json : {R"({"month":3,"year":2025})", R"({"day":9,"month":"3","year":2025})",
                           R"({"day":9.5,"month":3,"year":2025})", R"({"day":null,"month":3,"year":2025})"})
    EXPECT_FALSE(decodeJson<TaskDay>(json)) << json;
}

} // namespace

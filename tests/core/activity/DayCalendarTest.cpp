// Calendar days in a time zone: where they start and end, how far apart two
// moments are in days, and the offset in force.
#include "core/activity/DayCalendar.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

Timestamp at(const QTimeZone& zone, int y, int m, int d, int h = 0, int min = 0) {
  return Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), zone));
}

TEST(DayCalendar, DaysFollowTheZoneIncludingDaylightSavingChanges) {
  const QTimeZone berlin("Europe/Berlin");
  const DayCalendar calendar(berlin);
  struct Case {
    const char* name;
    QDate date;
    double hours;
  } cases[] = {
      {"an ordinary day", QDate(2025, 1, 15), 24},
      {"clocks go forward", QDate(2025, 3, 30), 23},
      {"clocks go back", QDate(2025, 10, 26), 25},
  };
  for (const Case& c : cases) {
    const DayRange day = calendar.dayContaining(at(berlin, c.date.year(), c.date.month(), c.date.day(), 12));
    EXPECT_EQ(day.start, at(berlin, c.date.year(), c.date.month(), c.date.day())) << c.name;
    EXPECT_DOUBLE_EQ(day.end.secondsSince(day.start), c.hours * 3600) << c.name;
    EXPECT_TRUE(day.contains(day.start)) << c.name;
    EXPECT_FALSE(day.contains(day.end)) << c.name;
  }

  // A day whose midnight does not exist starts at its first moment.
  const QTimeZone saoPaulo("America/Sao_Paulo");
  const DayCalendar brazil(saoPaulo);
  const DayRange skipped = brazil.dayContaining(at(saoPaulo, 2018, 11, 4, 12));
  EXPECT_EQ(skipped.start, at(saoPaulo, 2018, 11, 4, 1));
}

TEST(DayCalendar, DifferencesOffsetsAndIdentifiers) {
  const QTimeZone berlin("Europe/Berlin");
  const DayCalendar calendar(berlin);
  EXPECT_EQ(calendar.dayDifference(at(berlin, 2025, 3, 29, 23, 30), at(berlin, 2025, 3, 30, 0, 30)), 1);
  EXPECT_EQ(calendar.dayDifference(at(berlin, 2025, 3, 31), at(berlin, 2025, 3, 1)), -30);
  EXPECT_EQ(calendar.dayDifference(at(berlin, 2025, 3, 31, 0, 1), at(berlin, 2025, 3, 31, 23, 59)), 0);
  EXPECT_EQ(calendar.offsetAt(at(berlin, 2025, 1, 15)), 3600);
  EXPECT_EQ(calendar.offsetAt(at(berlin, 2025, 7, 15)), 7200);
  EXPECT_EQ(calendar.zoneID(), "Europe/Berlin");

  // An unusable zone counts as UTC, so a calendar always answers.
  const DayCalendar fallback{QTimeZone()};
  EXPECT_EQ(fallback.offsetAt(Timestamp{0}), 0);
  EXPECT_EQ(fallback.startOfDay(Timestamp::fromUnixSeconds(86400 * 3 + 5)), Timestamp::fromUnixSeconds(86400 * 3));

  // The same wall time a calendar year back.
  EXPECT_EQ(calendar.oneYearBefore(at(berlin, 2025, 7, 1, 9, 30)), at(berlin, 2024, 7, 1, 9, 30));
  EXPECT_EQ(calendar.oneYearBefore(at(berlin, 2024, 2, 29, 9, 30)), at(berlin, 2023, 2, 28, 9, 30));
}

} // namespace

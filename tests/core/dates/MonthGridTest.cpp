// The month calendar's arithmetic without widgets: rows, leading days,
// first weekdays of locales, moving between months and the allowed range.
#include "core/dates/MonthGrid.h"
#include "core/dates/WallTime.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);
const DateCalendar kNewYork{QStringLiteral("America/New_York"), kUS};

// The arguments must name a wall time that exists in the calendar's zone, since the result is
// dereferenced at once. The default of noon keeps clear of midnight and of New York's clock
// changes at 2:00.
Timestamp at(int year, int month, int day, int hour = 12, const DateCalendar& calendar = kNewYork) {
  return *WallTime::make(year, month, day, hour, 0, calendar);
}

TEST(MonthGridTest, RowsAndLeadingDaysFollowTheFirstWeekday) {
  struct Case {
    const char* name;
    Timestamp month;
    int firstWeekday;
    int leading;
    int weekCount;
  };
  // Leading cells are the days from the row's first weekday to the 1st, and the weeks are leading
  // plus days, divided by 7 and rounded up. August 2026 starts on a Saturday: 6 leading and 31
  // days make 37 cells, so 6 rows. January has 4 and 31, exactly 35, so 5 rows.
  const Case cases[] = {
      {"28 days from a Sunday, Sunday first", at(2026, 2, 14), 1, 0, 4},
      {"31 days from a Saturday, Sunday first", at(2026, 8, 20), 1, 6, 6},
      {"from a Sunday, Monday first", at(2026, 3, 1), 2, 6, 6},
      {"from a Thursday, Sunday first", at(2026, 1, 31), 1, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MonthGrid grid = MonthGrid::make(c.month, kNewYork, c.firstWeekday);
    EXPECT_EQ(grid.leading, c.leading);
    EXPECT_EQ(grid.weekCount, c.weekCount);
    // Stops the test before the indexing below if the grid has the wrong size.
    ASSERT_EQ(grid.dates.size(), static_cast<std::size_t>(7 * c.weekCount));
    EXPECT_EQ(WallTime::fields(grid.dates[static_cast<std::size_t>(c.leading)], kNewYork).day, 1);
    EXPECT_EQ(WallTime::fields(grid.dates.front(), kNewYork).weekday, c.firstWeekday);
    // For 20 August the cell is 6 + 20 - 1 = 25, counted from zero.
    EXPECT_EQ(grid.cellOf(c.month, kNewYork), c.leading + WallTime::fields(c.month, kNewYork).day - 1);
  }
}

TEST(MonthGridTest, DaysAcrossDaylightSavingStayOnePerCell) {
  // New York moves its clocks on 8 March 2026: every cell is still a day.
  const MonthGrid grid = MonthGrid::make(at(2026, 3, 10), kNewYork, 1);
  // Neighbours are compared in calendar days, as 8 March lasts only 23 hours.
  for (std::size_t i = 1; i < grid.dates.size(); ++i)
    EXPECT_EQ(WallTime::dayDifference(grid.dates[i - 1], grid.dates[i], kNewYork), 1) << i;
  EXPECT_EQ(grid.days, 31);
}

TEST(MonthGridTest, MonthsShiftFromAnyDayAndTheRangeLimitsThem) {
  // The shift lands on midnight of the 1st, so going on from 31 January cannot spill over a short
  // February into March.
  EXPECT_EQ(MonthArithmetic::shiftedMonth(at(2026, 1, 31), 1, kNewYork), at(2026, 2, 1, 0));
  EXPECT_EQ(MonthArithmetic::shiftedMonth(at(2026, 1, 15), -1, kNewYork), at(2025, 12, 1, 0));
  EXPECT_EQ(MonthArithmetic::shiftedMonth(at(2026, 12, 15), 1, kNewYork), at(2027, 1, 1, 0));

  // Allowed up to today (12 March 2026), from a year before.
  const AllowedDates allowed{at(2025, 3, 12, 0), at(2026, 3, 12, 0)};
  const MonthGrid march = MonthGrid::make(at(2026, 3, 12), kNewYork, 1);
  EXPECT_FALSE(MonthArithmetic::canGoForward(march, allowed));
  EXPECT_TRUE(MonthArithmetic::canGoBack(march, allowed));
  // The upper limit is a midnight, but the whole of that day is allowed: limits compare by day,
  // not by instant.
  EXPECT_TRUE(MonthArithmetic::dayAllowed(at(2026, 3, 12, 23), allowed, kNewYork));
  EXPECT_FALSE(MonthArithmetic::dayAllowed(at(2026, 3, 13, 0), allowed, kNewYork));
  EXPECT_FALSE(MonthArithmetic::monthReachable(at(2026, 4, 1, 0), allowed, kNewYork));
  // 1 March 2025 lies before the lower limit of 12 March, yet the month is reachable because some
  // of its days are allowed. February 2025 has none.
  EXPECT_TRUE(MonthArithmetic::monthReachable(at(2025, 3, 1, 0), allowed, kNewYork));
  EXPECT_FALSE(MonthArithmetic::monthReachable(at(2025, 2, 1, 0), allowed, kNewYork));
  // A day past the range becomes the limit itself, at its midnight and not at the noon passed in.
  EXPECT_EQ(MonthArithmetic::clampedDay(at(2026, 5, 1), allowed, kNewYork), allowed.upper);
  // No range means no limit on moving.
  EXPECT_TRUE(MonthArithmetic::canGoForward(march, std::nullopt));
}

TEST(MonthGridTest, TheLocaleGivesFirstWeekdayTitleAndHeads) {
  // Weekdays count from 1 for Sunday, so 2 is Monday.
  EXPECT_EQ(CalendarWords::firstWeekday(kUS), 1);
  EXPECT_EQ(CalendarWords::firstWeekday(kGermany), 2);
  // The language is the same as for kUS, so the territory decides the first weekday.
  EXPECT_EQ(CalendarWords::firstWeekday(QLocale(QLocale::English, QLocale::UnitedKingdom)), 2);
  EXPECT_EQ(CalendarWords::monthTitle(at(2026, 3, 4), kNewYork), "March 2026");
  const auto usHeads = CalendarWords::weekdayHeads(kUS, 1);
  EXPECT_EQ(usHeads.front(), "Su");
  EXPECT_EQ(usHeads.back(), "Sa");
  // The heads rotate with the given first weekday, so the last one is the day before it.
  const auto ukHeads = CalendarWords::weekdayHeads(QLocale(QLocale::English, QLocale::UnitedKingdom), 2);
  EXPECT_EQ(ukHeads.front(), "Mo");
  EXPECT_EQ(ukHeads.back(), "Su");
  EXPECT_EQ(CalendarWords::fullDate(at(2026, 3, 4), kNewYork), "Wednesday, March 4, 2026");
}

} // namespace
} // namespace velmora

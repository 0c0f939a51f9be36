// The rail's pure pieces: geometry, visible day, days listed, slots and the
// words for empty days.
#include "Velmora/activity/HistoryRailDays.h"
#include "Velmora/activity/HistoryRailLayout.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

const DayCalendar kRailUtc{QTimeZone::utc()};
constexpr double kRailDay = 86400;

// Midnight UTC of 2026-06-01 plus `days`.
Timestamp railDay(int days) {
  // Negative numbers work too: railDay(-400) is a day well before June 2026, used for ledgers and
  // anchors older than a year.
  return kRailUtc.startOf(QDate(2026, 6, 1).addDays(days));
}

// Both ends are included, so railDays(0, 6) gives seven days.
std::vector<Timestamp> railDays(int first, int last) {
  std::vector<Timestamp> days;
  for (int d = first; d <= last; ++d) days.push_back(railDay(d));
  return days;
}

// Each further day moves the right edge by 272 (284 to 556) and a gap by only 192 (556 to 748).
// The content ends 24 past the last edge, and an empty rail keeps 48.
TEST(HistoryRailLayoutTest, EdgesAndWidthFollowTheSlots) {
  const HistoryRailLayout none(std::vector<HistoryRailSlot>{});
  EXPECT_TRUE(none.rightEdges.empty());
  EXPECT_EQ(none.contentWidth, 48);
  EXPECT_EQ(none.offsetFor(railDay(0), 500), 0);
  EXPECT_EQ(none.visibleDay(0, 500), std::nullopt);

  const HistoryRailLayout one(std::vector<HistoryRailSlot>{{railDay(0), std::nullopt}});
  EXPECT_EQ(one.rightEdges, std::vector<double>{284});
  EXPECT_EQ(one.contentWidth, 308);
  // The content is 308 wide and fits a view of 1000, so there is nothing to scroll and the offset
  // stays at 0 instead of going negative.
  EXPECT_EQ(one.offsetFor(railDay(0), 1000), 0);

  const HistoryRailLayout three({{railDay(0), std::nullopt}, {railDay(1), std::nullopt}, {railDay(2), railDay(9)}});
  EXPECT_EQ(three.rightEdges, (std::vector<double>{284, 556, 748}));
  EXPECT_EQ(three.contentWidth, 772);
  // The offset puts the day's right edge 24 short of the view's right side: 556 + 24 - 300 = 280.
  EXPECT_EQ(three.offsetFor(railDay(1), 300), 556 + 24 - 300);
  // A day that starts no slot shows the newest end.
  EXPECT_EQ(three.offsetFor(railDay(5), 300), 748 + 24 - 300);
  // slotHolding() looks inside gaps, so day 5 is found in the one from day 2 to day 9, whereas
  // offsetFor() above goes by the day a slot starts with.
  EXPECT_EQ(three.slotHolding(railDay(5)), 2u);
}

// The second slot ends at 556, so a view of 555 counts as showing it and one of 554 does not. A
// view of 10 shows no slot whole and falls back to the first; a view without width or an offset
// that isn't finite gives no day.
TEST(HistoryRailLayoutTest, VisibleDayIsTheRightmostWhollyShownSlotWithOnePointOfTolerance) {
  const HistoryRailLayout layout({{railDay(0), std::nullopt}, {railDay(1), std::nullopt}});
  const struct {
    double width;
    Timestamp expected;
  } cases[] = {{300, railDay(0)}, {554, railDay(0)}, {555, railDay(1)}, {10, railDay(0)}};
  for (const auto& c : cases) EXPECT_EQ(layout.visibleDay(0, c.width), c.expected) << c.width;
  EXPECT_EQ(layout.visibleDay(0, 0), std::nullopt);
  EXPECT_EQ(layout.visibleDay(std::numeric_limits<double>::infinity(), 300), std::nullopt);
}

// The first row needs an area of 216 and each further one 80 more, so 295 still holds one row and
// 296 holds two. Smaller areas give zero, never a negative count.
TEST(HistoryRailLayoutTest, RowsThatFitAColumn) {
  const struct {
    double area;
    int rows;
  } cases[] = {{215, 0}, {216, 1}, {295, 1}, {296, 2}, {100, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(HistoryRailLayout::rowsThatFit(HistoryRailLayout::slotHeight(c.area)), c.rows) << c.area;
}

TEST(HistoryDaysTest, AWeekAroundTodayTheAnchorsSpanAndALongLedger) {
  const Timestamp now = railDay(100).adding(3600 * 15);
  const std::vector<Timestamp> week = historyDays(kRailUtc, now, railDay(100), std::nullopt);
  EXPECT_EQ(week, railDays(94, 100));

  // The list reaches back six days before the anchor, to day 84, and runs on to today without a
  // hole.
  const std::vector<Timestamp> back = historyDays(kRailUtc, now, railDay(90), std::nullopt);
  EXPECT_EQ(back, railDays(84, 100));

  // The ledger begins 500 days before today, but the list stops 365 days back; with today included
  // that makes 366.
  const std::vector<Timestamp> year = historyDays(kRailUtc, now, railDay(100), railDay(-400));
  ASSERT_EQ(year.size(), 366u);
  EXPECT_EQ(year.front(), railDay(100 - 365));
  EXPECT_EQ(year.back(), railDay(100));

  // An old anchor beyond the year adds its own week, never after today.
  const std::vector<Timestamp> old = historyDays(kRailUtc, now, railDay(-350), std::nullopt);
  EXPECT_EQ(old.size(), 366u + 7u);
  EXPECT_TRUE(std::ranges::is_sorted(old));
  // A set drops duplicates, so equal sizes prove that the year and the anchor's week share no day.
  EXPECT_EQ(std::set<Timestamp>(old.begin(), old.end()).size(), old.size());
}

// Slots over `days` with entries on `busy`; every empty day reads `label`.
std::vector<HistoryRailSlot> slotsOver(const std::vector<Timestamp>& days, Timestamp anchor,
                                       const std::set<Timestamp>& busy = {},
                                       std::function<QString(Timestamp)> label = {}) {
  if (!label) label = [](Timestamp) { return QStringLiteral("No recorded activity"); };
  return historyRailSlots(
      kRailUtc, days, anchor, [&](Timestamp d) { return busy.contains(d); }, label);
}

// Seven is the shortest run that collapses. The anchor lies at day 30 so that nearness to it can't
// be what keeps the six columns.
TEST(HistoryRailSlotsTest, SevenEmptyDaysFarFromTheAnchorCollapseSixDoNot) {
  const std::vector<HistoryRailSlot> six = slotsOver(railDays(0, 5), railDay(30));
  EXPECT_EQ(six.size(), 6u);
  EXPECT_TRUE(std::ranges::none_of(six, [](const HistoryRailSlot& s) { return s.end.has_value(); }));

  const std::vector<HistoryRailSlot> seven = slotsOver(railDays(0, 6), railDay(30));
  ASSERT_EQ(seven.size(), 1u);
  EXPECT_EQ(seven[0], (HistoryRailSlot{railDay(0), railDay(6)}));
}

TEST(HistoryRailSlotsTest, DaysWithinThreeDaysOfTheAnchorAndBusyDaysKeepTheirColumns) {
  // Anchor at day 10: days 7..13 stay (exactly 259,200 s counts as near);
  // day 6 and before may collapse, and so may day 14 on.
  const std::vector<HistoryRailSlot> slots = slotsOver(railDays(0, 20), railDay(10), {railDay(17)});
  // The busy day 17 splits the empty days after 13 into 14 to 16 and 18 to 20. Both runs are too
  // short to collapse, so days 0 to 6 make the only gap.
  const std::vector<HistoryRailSlot> expected = {
      {railDay(0), railDay(6)}, {railDay(7), {}},  {railDay(8), {}},  {railDay(9), {}},  {railDay(10), {}},
      {railDay(11), {}},        {railDay(12), {}}, {railDay(13), {}}, {railDay(14), {}}, {railDay(15), {}},
      {railDay(16), {}},        {railDay(17), {}}, {railDay(18), {}}, {railDay(19), {}}, {railDay(20), {}}};
  EXPECT_EQ(slots, expected);
  EXPECT_EQ(std::abs(railDay(7).secondsSince(railDay(10))), 3 * kRailDay);
}

// Ten empty days would collapse if they shared one explanation. The label changes at day 4,
// leaving runs of four and six, both under seven.
TEST(HistoryRailSlotsTest, AChangeOfExplanationStartsANewRun) {
  const auto label = [](Timestamp d) {
    return d < railDay(4) ? QStringLiteral("History cleared") : QStringLiteral("Recording paused");
  };
  EXPECT_EQ(slotsOver(railDays(0, 9), railDay(40), {}, label).size(), 10u);
}

// Days absent from the list become a gap whatever their number: 1 to 3 is one gap, and day 5 alone
// is a gap that starts and ends on the same day, even though it is the anchor.
TEST(HistoryRailSlotsTest, HolesInASparseListBecomeOneGapEach) {
  const std::vector<Timestamp> days = {railDay(0), railDay(4), railDay(6)};
  const std::vector<HistoryRailSlot> slots = slotsOver(days, railDay(5), {railDay(0)});
  const std::vector<HistoryRailSlot> expected = {
      {railDay(0), {}}, {railDay(1), railDay(3)}, {railDay(4), {}}, {railDay(5), railDay(5)}, {railDay(6), {}}};
  EXPECT_EQ(slots, expected);
}

// The order of the rules shows where several apply. Day 5 under `cleared` lies before recording
// began and before the clearing, and reads as cleared; day -400 is also before recording, yet
// being outside the retained year comes first.
TEST(HistoryEmptyLabelTest, TheFirstRuleThatAppliesExplainsTheDay) {
  ActivityPolicy policy = ActivityPolicy::fresh(railDay(10), true);
  ActivityPolicy cleared = policy;
  cleared.cleared = railDay(10);
  ActivityPolicy paused = policy;
  // The pause begins at 23:00 on day 20 and has no end. One paused hour is enough to explain the
  // whole of day 20, day 28 is still covered, and day 19 is not.
  paused.pauses.push_back({railDay(20).adding(23 * 3600), std::nullopt});
  const Timestamp now = railDay(30).adding(3600);

  const struct {
    Timestamp day;
    const ActivityPolicy* policy;
    QString query;
    ActivityScope scope;
    QString expected;
  } cases[] = {
      {railDay(-400), &policy, {}, ActivityScope::all, "Outside retained history"},
      {railDay(25), nullptr, {}, ActivityScope::all, "History wasn’t recorded"},
      {railDay(5), &cleared, {}, ActivityScope::all, "History cleared"},
      {railDay(5), &policy, {}, ActivityScope::all, "History wasn’t recorded"},
      {railDay(20), &paused, {}, ActivityScope::all, "Recording paused"},
      {railDay(28), &paused, {}, ActivityScope::all, "Recording paused"},
      {railDay(19), &paused, {}, ActivityScope::all, "No recorded activity"},
      {railDay(15), &policy, {}, ActivityScope::changes, "No changes recorded"},
      {railDay(15), &policy, {}, ActivityScope::opened, "No matching activity"},
      {railDay(15), &policy, "plan", ActivityScope::changes, "No matching activity"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(historyEmptyLabel(kRailUtc, c.day, {now, c.policy, c.query, c.scope}), c.expected)
        << c.day.unixSeconds() << " " << c.expected.toStdString();
}

} // namespace
} // namespace velmora

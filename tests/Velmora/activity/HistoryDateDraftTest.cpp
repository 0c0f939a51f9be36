// The jump-to-date draft with a fixed clock: the range it allows, the day
// typed words name and the sentence shown while they name none.
#include "Velmora/activity/HistoryDateDraft.h"
#include "Velmora/activity/ClockWatcher.h"

#include "Velmora/store/DelayedCalls.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Days are cut in UTC and written in US English, so neither the midnights nor wording such as "Dec
// 10, 2026" depend on the machine running the tests.
const DayCalendar kDraftUtc{QTimeZone::utc()};
const QLocale kDraftEnglish{QLocale::English, QLocale::UnitedStates};

Timestamp draftDay(int year, int month, int day) {
  return kDraftUtc.startOf(QDate(year, month, day));
}

// Noon on Thursday, 10 December 2026.
const Timestamp kDraftNow = draftDay(2026, 12, 10).adding(12 * 3600);

// The range is fixed at construction, while the query is set afterwards, as typing would do.
// Without a range the draft falls back to the year ending today.
HistoryDateDraft draftFor(const QString& text, std::optional<AllowedDates> range = std::nullopt) {
  HistoryDateDraft draft(kDraftNow, range, kDraftNow, kDraftUtc, kDraftEnglish);
  draft.query = text;
  return draft;
}

// A given range is narrowed at both ends: a start in 2020 moves up to 10 December 2025, an end in
// January 2027 moves down to today. One lying wholly in the future shrinks to today alone instead
// of turning inside out.
TEST(HistoryDateDraftTest, TheRangeNeverPassesTodayNorAYearBack) {
  const struct {
    std::optional<AllowedDates> given;
    AllowedDates expected;
  } cases[] = {
      {std::nullopt, {draftDay(2025, 12, 10), draftDay(2026, 12, 10)}},
      {AllowedDates{draftDay(2026, 12, 1), draftDay(2027, 1, 5)}, {draftDay(2026, 12, 1), draftDay(2026, 12, 10)}},
      {AllowedDates{draftDay(2020, 1, 1), draftDay(2026, 3, 2)}, {draftDay(2025, 12, 10), draftDay(2026, 3, 2)}},
      {AllowedDates{draftDay(2027, 2, 1), draftDay(2027, 3, 1)}, {draftDay(2026, 12, 10), draftDay(2026, 12, 10)}},
  };
  for (const auto& c : cases) {
    const HistoryDateDraft draft(kDraftNow, c.given, kDraftNow, kDraftUtc, kDraftEnglish);
    EXPECT_EQ(draft.range, c.expected);
    // The month first shown must come from the narrowed range, even when the range given excludes
    // today.
    EXPECT_TRUE(draft.range.contains(draft.month));
  }
}

TEST(HistoryDateDraftTest, TypedWordsGiveACandidateOrTheirMessage) {
  const struct {
    QString text;
    std::optional<Timestamp> candidate;
    QString message;
  } cases[] = {
      {"", std::nullopt, "Choose a day, or type a date above."},
      {"   ", std::nullopt, "Choose a day, or type a date above."},
      {"yesterday", draftDay(2026, 12, 9), {}},
      {"2026-12-10", draftDay(2026, 12, 10), {}},
      {"tomorrow", std::nullopt, "Choose today or an earlier day."},
      {"purple", std::nullopt, "Try a date like Dec 10, 2026."},
      {"2024-03-01", std::nullopt, "Choose a day from Dec 10, 2025 to Dec 10, 2026."},
  };
  for (const auto& c : cases) {
    const HistoryDateDraft draft = draftFor(c.text);
    EXPECT_EQ(draft.candidate(), c.candidate) << c.text.toStdString();
    // An empty expected message means the words name a day; only the candidate is checked then.
    if (!c.message.isEmpty()) {
      EXPECT_EQ(draft.message(), c.message) << c.text.toStdString();
    }
  }
  // A caller's range that ends earlier is what "Try a date like" offers.
  EXPECT_EQ(draftFor("purple", AllowedDates{draftDay(2026, 6, 1), draftDay(2026, 6, 9)}).message(),
            "Try a date like Jun 9, 2026.");
  // The day before today is within the past year, but it falls after the caller's last day, 9
  // June, so it is refused.
  EXPECT_EQ(draftFor("2026-12-09", AllowedDates{draftDay(2026, 6, 1), draftDay(2026, 6, 9)}).candidate(), std::nullopt);
}

TEST(ClockWatcherTest, MidnightAndAChangedZoneAreEachToldOnce) {
  // The clock starts at 23:59:00. After 59 seconds it is still the same day, two more seconds
  // reach 00:00:01, and three further hours stay within the new day, so the count stops at one.
  ManualClock clock(draftDay(2026, 12, 10).adding(23 * 3600 + 59 * 60));
  ManualDelayedCalls delays(&clock);
  FixedZone zone(QTimeZone::utc());
  ClockWatcher watcher(clock, zone, delays);
  int days = 0;
  int zones = 0;
  QObject::connect(&watcher, &ClockWatcher::dayChanged, &watcher, [&] { ++days; });
  QObject::connect(&watcher, &ClockWatcher::zoneChanged, &watcher, [&] { ++zones; });

  delays.advance(std::chrono::seconds(59));
  EXPECT_EQ(days, 0);
  delays.advance(std::chrono::seconds(2));
  EXPECT_EQ(days, 1);
  delays.advance(std::chrono::hours(3));
  EXPECT_EQ(days, 1);
  EXPECT_EQ(zones, 0);

  // The new zone may go unnoticed until the next check, so a full kZoneCheck passes before the
  // signal is expected. Three more checks then find the same zone and must stay silent.
  zone.set(QTimeZone("Asia/Tokyo"));
  delays.advance(ClockWatcher::kZoneCheck);
  EXPECT_EQ(zones, 1);
  delays.advance(ClockWatcher::kZoneCheck * 3);
  EXPECT_EQ(zones, 1);
}

} // namespace
} // namespace velmora

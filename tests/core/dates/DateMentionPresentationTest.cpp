/*
 * Checks how a date chip reads to an onlooker: its day offset, its wording, its emphasis and the
 * moment any of these may next change. Each test builds a chip from an instant and a zone, then
 * asks it questions with an explicit now and a pinned DateEnvironment, so the clock never takes
 * part. The chip carries its own zone while the environment supplies the onlooker's zone and
 * locale, and several cases set the two against each other.
 */
#include "core/dates/DateMention.h"
#include "tests/core/dates/DateTestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The id is always "C", because no expectation in these tests depends on it.
DateMention chipAt(Timestamp date, bool reminder, const char* zone) {
  return DateMention{QStringLiteral("C"), date, reminder, QString::fromLatin1(zone)};
}

// 00:30 on 12 October 2025 in Tokyo, seen at 20:00 on 11 October in New York:
// the chip's own zone decides that it is today.
TEST(DateMentionPresentation, ReadsTheDayInTheChipsZoneNotTheOnlookers) {
  const DateEnvironment newYork = datesIn("America/New_York");
  const Timestamp chipTime = wallAt("Asia/Tokyo", 2025, 10, 12, 0, 30);
  // This is midnight UTC, or 09:00 on 12 October in Tokyo. The chip's 00:30 is therefore eight and
  // a half hours past, yet on the same Tokyo day, while New York still has the 11th.
  const Timestamp now = wallAt("America/New_York", 2025, 10, 11, 20, 0);
  DateMention chip = chipAt(chipTime, false, "Asia/Tokyo");
  EXPECT_EQ(chip.dayOffset(now, newYork), 0);
  EXPECT_EQ(chip.displayLabel(now, newYork), QStringLiteral("Today"));
  EXPECT_EQ(chip.emphasis(now, false, newYork), DateMention::Emphasis::today);
  chip.reminder = true;
  EXPECT_EQ(chip.displayLabel(now, newYork), QStringLiteral("Today, 12:30") + kNarrowSpace + QStringLiteral("AM"));
  // The instant has not moved. Only with the reminder on does a passed time count as elapsed
  // rather than today.
  EXPECT_EQ(chip.emphasis(now, false, newYork), DateMention::Emphasis::elapsed);
}

TEST(DateMentionPresentation, RelativeWordsOnlyWithinADay) {
  const DateEnvironment berlin = datesIn("Europe/Berlin");
  // Ten minutes before midnight, 9:00 tomorrow is only 9 hours 10 minutes away and 9:00 yesterday
  // nearly 39 hours ago. The words must come from calendar days, not from spans of 24 hours.
  const Timestamp now = wallAt("Europe/Berlin", 2026, 3, 10, 23, 50);
  struct LabelCase {
    int days;
    bool reminder;
    QString label;
  };
  const QString nine = QStringLiteral("9:00") + kNarrowSpace + QStringLiteral("AM");
  const LabelCase cases[] = {
      {-2, false, QStringLiteral("Mar 8, 2026")},
      {-1, false, QStringLiteral("Yesterday")},
      {0, false, QStringLiteral("Today")},
      {1, false, QStringLiteral("Tomorrow")},
      {1, true, QStringLiteral("Tomorrow, ") + nine},
      {2, false, QStringLiteral("Mar 12, 2026")},
      {2, true, QStringLiteral("Mar 12, 2026, ") + nine},
  };
  for (const LabelCase& c : cases) {
    // The days run from 8 to 12 March, so the sum stays a valid day of the month.
    const DateMention chip = chipAt(wallAt("Europe/Berlin", 2026, 3, 10 + c.days, 9, 0), c.reminder, "Europe/Berlin");
    EXPECT_EQ(chip.dayOffset(now, berlin), c.days);
    EXPECT_EQ(chip.displayLabel(now, berlin), c.label) << c.days;
  }
  const DateMention german = chipAt(wallAt("Europe/Berlin", 2026, 3, 11, 9, 0), false, "Europe/Berlin");
  // The zone is unchanged here, so the German word can come only from the environment's locale.
  EXPECT_EQ(german.displayLabel(now, datesIn("Europe/Berlin", "de_DE")), QStringLiteral("Morgen"));
}

TEST(DateMentionPresentation, EmphasisTakesTheFirstRuleThatApplies) {
  const DateEnvironment utc = datesIn("UTC");
  const Timestamp now = wallAt("UTC", 2026, 5, 5, 10, 0);
  struct EmphasisCase {
    Timestamp date;
    bool reminder;
    bool completed;
    DateMention::Emphasis emphasis;
  };
  // The first row is also an elapsed reminder, which shows that completed wins. A date equal to
  // now already counts as elapsed. A reminder an hour ahead is today, and only one on a later day
  // gets the reminder emphasis. Without a reminder, 09:00 today is still today, though it has
  // passed.
  const EmphasisCase cases[] = {
      {now.adding(-3600), true, true, DateMention::Emphasis::completed},
      {now, true, false, DateMention::Emphasis::elapsed},
      {now.adding(-86400 * 3), true, false, DateMention::Emphasis::elapsed},
      {now.adding(3600), true, false, DateMention::Emphasis::today},
      {now.adding(86400), true, false, DateMention::Emphasis::reminder},
      {now.adding(-3600), false, false, DateMention::Emphasis::today},
      {now.adding(-86400 * 3), false, false, DateMention::Emphasis::neutral},
      {now.adding(86400), false, false, DateMention::Emphasis::neutral},
  };
  for (const EmphasisCase& c : cases)
    EXPECT_EQ(chipAt(c.date, c.reminder, "UTC").emphasis(now, c.completed, utc), c.emphasis)
        << c.date.seconds << rawValue(c.emphasis).toString().toStdString();
}

TEST(DateMentionPresentation, NextChangeIsTheComingMidnightOrAnEarlierReminder) {
  const DateEnvironment newYork = datesIn("America/New_York");
  const Timestamp now = wallAt("America/New_York", 2026, 6, 10, 10, 0);
  const Timestamp midnight = wallAt("America/New_York", 2026, 6, 11);
  // A plain chip three days old already shows its full date, and no later midnight alters that.
  EXPECT_EQ(chipAt(now.adding(-86400 * 3), false, "America/New_York").nextPresentationChange(now, newYork),
            std::nullopt);
  // Yesterday's chip does change at midnight, when it stops being "Yesterday".
  EXPECT_EQ(chipAt(now.adding(-86400), false, "America/New_York").nextPresentationChange(now, newYork), midnight);
  const Timestamp threePm = wallAt("America/New_York", 2026, 6, 10, 15, 0);
  EXPECT_EQ(chipAt(threePm, true, "America/New_York").nextPresentationChange(now, newYork), threePm);
  // The answer is the coming midnight, even though a chip for 17 June would not read "Tomorrow"
  // until the 16th.
  EXPECT_EQ(chipAt(now.adding(86400 * 7), false, "America/New_York").nextPresentationChange(now, newYork), midnight);
  // A reminder at exactly now has elapsed: only the midnight is left.
  EXPECT_EQ(chipAt(now, true, "America/New_York").nextPresentationChange(now, newYork), midnight);

  // The day the clocks go back lasts 25 hours.
  const Timestamp fallBack = wallAt("America/New_York", 2025, 11, 2, 12, 0);
  // Adding 24 hours to the start of 2 November would give 23:00 on the same day, so the boundary
  // has to be found on the calendar.
  const auto boundary = chipAt(fallBack, false, "America/New_York").nextPresentationChange(fallBack, newYork);
  ASSERT_TRUE(boundary);
  EXPECT_EQ(boundary->secondsSince(wallAt("America/New_York", 2025, 11, 2)), 25 * 3600.0);
}

TEST(DateMentionPresentation, AnUnknownZoneBehavesAsTheCurrentZone) {
  const DateEnvironment tokyo = datesIn("Asia/Tokyo");
  const Timestamp now = wallAt("Asia/Tokyo", 2025, 10, 12, 23, 0);
  // At 23:00 in Tokyo the first date is tomorrow, but in UTC both moments fall on 12 October. A
  // fallback to UTC instead of the environment's zone would therefore fail here.
  for (const Timestamp date : {wallAt("Asia/Tokyo", 2025, 10, 13, 0, 30), wallAt("Asia/Tokyo", 2025, 10, 20, 9, 0)}) {
    const DateMention unknown = chipAt(date, true, "Not/AZone");
    const DateMention known = chipAt(date, true, "Asia/Tokyo");
    EXPECT_EQ(unknown.dayOffset(now, tokyo), known.dayOffset(now, tokyo));
    EXPECT_EQ(unknown.displayLabel(now, tokyo), known.displayLabel(now, tokyo));
    EXPECT_EQ(unknown.label(tokyo), known.label(tokyo));
    EXPECT_EQ(unknown.nextPresentationChange(now, tokyo), known.nextPresentationChange(now, tokyo));
  }
}

} // namespace

// The "@" picker: its rows for what is typed after the "@" (days, the date
// picker's row, thoughts, at most 8), the status line, and the live picker
// inserting a thought chip as one "Mention thought" step.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/editor-controls/EditorControls.h"
#include "Velmora/editor/EditorInput.h"
#include "Velmora/editor/EditorLinks.h"
#include "Velmora/links/LinkPopovers.h"
#include "Velmora/links/MentionRows.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

const DateCalendar kMentionCalendar{QStringLiteral("UTC"), QLocale(QLocale::English, QLocale::UnitedStates)};

std::vector<SearchMatch> thoughtMatches(int count) {
  std::vector<SearchMatch> matches;
  for (int i = 0; i < count; ++i) {
    SearchMatch match;
    match.ref = ContentRef::thought(QStringLiteral("T%1").arg(i));
    match.title = QStringLiteral("Thought %1").arg(i);
    matches.push_back(match);
  }
  return matches;
}

std::vector<QString> titlesOf(const std::vector<MentionRow>& rows) {
  std::vector<QString> titles;
  for (const MentionRow& row : rows) titles.push_back(row.title);
  return titles;
}

TEST(MentionRows, DaysFirstThenAtMostEightThoughts) {
  const Timestamp now{800000000};
  const std::vector<MentionRow> empty = mentionRows(QString(), thoughtMatches(2), kMentionCalendar, now);
  EXPECT_EQ(titlesOf(empty), (std::vector<QString>{QStringLiteral("Today"), QStringLiteral("Tomorrow"),
                                                   QStringLiteral("Pick a date\u2026"), QStringLiteral("Thought 0"),
                                                   QStringLiteral("Thought 1")}));
  EXPECT_EQ(mentionStatus(QString(), empty), QStringLiteral("Type a thought or date"));

  struct Case {
    const char* query;
    int thoughts;
    std::size_t days;
    std::size_t rows;
  };
  const Case cases[] = {
      {"to", 0, 2, 2},          // Today and Tomorrow both begin with it
      {"tom", 1, 1, 2},         // Tomorrow only
      {"garden", 12, 0, 8},     // no day; thoughts capped at 8
      {"15 Oct 2026", 0, 1, 1}, // a typed day
  };
  for (const Case& c : cases) {
    const std::vector<MentionRow> rows =
        mentionRows(QString::fromLatin1(c.query), thoughtMatches(c.thoughts), kMentionCalendar, now);
    EXPECT_EQ(rows.size(), c.rows) << c.query;
    const auto days = std::ranges::count_if(rows, [](const MentionRow& r) { return r.kind == MentionRow::Kind::day; });
    EXPECT_EQ(static_cast<std::size_t>(days), c.days) << c.query;
  }
  EXPECT_EQ(mentionStatus(QStringLiteral("zzz"), {}), QStringLiteral("No matching thoughts"));
  EXPECT_EQ(mentionStatus(QStringLiteral("to"), mentionRows(QStringLiteral("to"), {}, kMentionCalendar, now)),
            std::nullopt);
}

TEST(MentionPicker, ReturnOnAThoughtInsertsItsChipAsOneStep) {
  EditorControls controls;
  LiveEditor live({paragraph("A", "")});
  Archive next = live.store->archive();
  const ContentRef other =
      addThought(next.collection, QStringLiteral("Garden plans"), {paragraph("G", "roses")}, live.library.clock.now());
  live.store->setArchive(next);
  live.open(std::nullopt, controls);
  controls.attach(live.view());
  LinkPopovers popovers(controls, *live.store);
  live.caretAt(0);
  keyClicks(live.view(), QStringLiteral("see @"));
  drainEvents();
  MentionPicker* picker = popovers.mentions();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->rows().front().title, QStringLiteral("Today"));
  EXPECT_EQ(picker->status(), QStringLiteral("Type a thought or date"));
  keyClicks(live.view(), QStringLiteral("gard"));
  ASSERT_TRUE(QTest::qWaitFor([&] {
    drainEvents();
    return popovers.mentions() && !popovers.mentions()->rows().empty() &&
           popovers.mentions()->rows().front().thoughtID == other.rawID;
  }, 10000));
  const std::size_t before = live.steps();
  keyClick(live.view(), Qt::Key_Return);
  live.settle();
  EXPECT_EQ(popovers.mentions(), nullptr);
  EXPECT_EQ(live.shownText(), QStringLiteral("see ") + LinkMention::character());
  EXPECT_EQ(EditorLinks::mention(live.view()->editorText(), 4),
            (LinkMention{QStringLiteral("velmora://thought/") + other.rawID, std::nullopt}));
  EXPECT_EQ(live.steps(), before + 1);
  EXPECT_EQ(live.newestStep().label, QStringLiteral("Mention thought"));
}

} // namespace
} // namespace velmora::testing

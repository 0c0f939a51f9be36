// The "@" picker: its rows for what is typed after the "@" (days, the date
// picker's row, thoughts, at most 8), the status line, the highlight that
// late rows never move, and the live picker inserting a thought chip as one
// "Mention thought" step.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/editor-controls/EditorControls.h"
#include "Velmora/editor/EditorInput.h"
#include "Velmora/editor/EditorLinks.h"
#include "Velmora/links/LinkPopovers.h"
#include "Velmora/links/MentionMeaning.h"
#include "Velmora/links/MentionRows.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// The calendar is fixed to UTC and US English, so day titles and typed days such as "15 Oct 2026"
// do not depend on the zone or language of the machine running the tests.
const DateCalendar kMentionCalendar{QStringLiteral("UTC"), QLocale(QLocale::English, QLocale::UnitedStates)};

// Builds T0, T1 and so on, with titles that never contain the query. The "garden" case below still
// gets its rows, which shows that mentionRows takes the matches it is handed without filtering
// them by text again.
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

  // days counts only rows of kind day, while rows is the whole list. For "to" both are 2, which
  // leaves no place for the date picker's row that the empty query shows.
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
  // With something typed and no rows there is a message. With rows and no meaning search under way
  // there is none, and that is nullopt, not an empty string.
  EXPECT_EQ(mentionStatus(QStringLiteral("zzz"), {}), QStringLiteral("No matching thoughts"));
  EXPECT_EQ(mentionStatus(QStringLiteral("to"), mentionRows(QStringLiteral("to"), {}, kMentionCalendar, now)),
            std::nullopt);
}

TEST(MentionRows, TheStatusLineTakesTheFirstRuleThatApplies) {
  const std::vector<MentionRow> someRows = mentionRows(QStringLiteral("to"), {}, kMentionCalendar, Timestamp{800000000});
  struct Case {
    const char* query;
    // Flags left out of the braces keep their defaults. Designated initialisers must follow the
    // order in which the struct declares its members.
    MentionMeaningState meaning;
    bool rows;
    std::optional<QString> status;
  };
  // Several flags are set at once to prove precedence: restoring beats failed, failed beats
  // pending, and pending beats preparing. The preparing case has no rows, so the table does not
  // fix what preparing shows beside rows.
  const Case cases[] = {
      // Nothing typed: the hint, whatever the key is doing.
      {"", {.pending = true, .failed = true, .restoring = true}, true, QStringLiteral("Type a thought or date")},
      {"gar", {.failed = true, .restoring = true}, true, MentionTexts::kRestoringMeaning},
      {"gar", {.pending = true, .failed = true}, true, MentionTexts::kMeaningUnavailable},
      {"gar", {.pending = true, .preparing = true}, true, MentionTexts::kSearchingByMeaning},
      {"gar", {.preparing = true}, false, MentionTexts::kStillPreparing},
      {"gar", {}, false, MentionTexts::kNoMatches},
      {"gar", {}, true, std::nullopt},
  };
  // A failure prints the query, then restoring, failed, pending and preparing in that order, which
  // tells apart the cases that share "gar".
  for (const Case& c : cases)
    EXPECT_EQ(mentionStatus(QString::fromLatin1(c.query), c.rows ? someRows : std::vector<MentionRow>{}, c.meaning),
              c.status)
        << c.query << " " << c.meaning.restoring << c.meaning.failed << c.meaning.pending << c.meaning.preparing;
  // The table compares with the constants themselves and would accept changed wording. Only a
  // literal pins the text.
  EXPECT_EQ(MentionTexts::kRestoringMeaning, QStringLiteral("Restoring meaning search \u00B7 local matches are available"));
}

// The id is the row's identity and the title is only its words, so a second call with the same id
// and another title stands for the same row renamed. Without a title the id is shown.
MentionRow thoughtRow(const char* id, const char* title = nullptr) {
  return {MentionRow::Kind::thought, QString::fromLatin1(title ? title : id), QString(), std::nullopt,
          QString::fromLatin1(id)};
}

std::vector<QString> idsOf(const std::vector<MentionRow>& rows) {
  std::vector<QString> ids;
  for (const MentionRow& row : rows) ids.push_back(mentionRowID(row));
  return ids;
}

TEST(MentionSelection, RowsArrivingAfterTheUserMovedStayBehindTheHighlight) {
  MentionSelection selection;
  // Before any move the list simply follows the newest order.
  selection.update({thoughtRow("A"), thoughtRow("B")});
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:A"));
  selection.update({thoughtRow("M"), thoughtRow("A"), thoughtRow("B")});
  EXPECT_EQ(idsOf(selection.rows), (std::vector<QString>{"t:M", "t:A", "t:B"}));
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:A")) << "kept by identity, not by place";

  // This move takes the highlight from A to B and also switches how update merges: from here on,
  // shown rows keep their order instead of taking the newest one.
  selection.move(1);
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:B"));
  // Late rows: N and O go after the rows shown, A is gone, B keeps its place
  // and takes its newer words.
  selection.update({thoughtRow("N"), thoughtRow("B", "B renamed"), thoughtRow("M"), thoughtRow("O")});
  EXPECT_EQ(idsOf(selection.rows), (std::vector<QString>{"t:M", "t:B", "t:N", "t:O"}));
  EXPECT_EQ(selection.rows[1].title, QStringLiteral("B renamed"));
  // B stood at index 2 in M, A, B. Losing A brings it to 1, so the index has to follow the ID
  // through each update.
  EXPECT_EQ(selection.selectedIndex(), 1u);

  // The highlighted row going takes the highlight to the first row.
  selection.update({thoughtRow("M"), thoughtRow("N")});
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:M"));
  // An empty list clears the highlight, so no ID stays behind that names a row no longer shown.
  selection.update({});
  EXPECT_EQ(selection.selectedID, std::nullopt);
}

TEST(MentionSelection, MovingStopsAtEitherEnd) {
  MentionSelection selection;
  // Moving in an empty list selects nothing but still counts as navigating.
  selection.move(1);
  EXPECT_TRUE(selection.navigating);
  EXPECT_EQ(selection.selectedID, std::nullopt);
  selection.update({thoughtRow("A"), thoughtRow("B"), thoughtRow("C")});
  struct Step {
    int by;
    const char* lands;
  };
  // The second step onto C stays there, and the next step up lands on B at once. Steps past an end
  // are dropped, not saved up.
  const Step steps[] = {{-1, "t:A"}, {1, "t:B"}, {1, "t:C"}, {1, "t:C"}, {-1, "t:B"}, {-1, "t:A"}, {-1, "t:A"}};
  for (const Step& step : steps) {
    selection.move(step.by);
    EXPECT_EQ(selection.selectedID, QString::fromLatin1(step.lands));
  }
  // Day and date-picker rows have identities of their own.
  const std::vector<MentionRow> days = mentionRows(QString(), {}, kMentionCalendar, Timestamp{800000000});
  const std::vector<QString> ids = idsOf(days);
  EXPECT_EQ(ids.back(), QStringLiteral("calendar"));
  EXPECT_TRUE(ids.front().startsWith(QStringLiteral("date:")));
  // Today and Tomorrow share the "date:" prefix, so the rest of the ID must differ or the
  // highlight could not tell them apart.
  EXPECT_NE(ids[0], ids[1]);
}

// Answers by meaning as the test says, at once.
class ScriptedMentionMeaning final : public MentionMeaning {
public:
  bool configured() const override { return true; }
  QFuture<std::optional<std::vector<SearchMatch>>> search(const QString& query,
                                                           const std::optional<QString>&) override {
    asked.push_back(query);
    return QtFuture::makeReadyFuture(std::optional(answer));
  }
  std::vector<SearchMatch> answer;
  // Keeps each query in the order asked, so the test can check how many searches were made as well
  // as their text.
  std::vector<QString> asked;
};

TEST(MentionPicker, AThoughtFoundByMeaningJoinsAtTheEndOnceTheUserHasMoved) {
  EditorControls controls;
  LiveEditor live({paragraph("A", "")});
  // The thoughts are added to a copy of the archive, and the store sees them only once setArchive
  // puts the copy back.
  Archive next = live.store->archive();
  const ContentRef plans =
      addThought(next.collection, QStringLiteral("Garden plans"), {paragraph("G", "roses")}, live.library.clock.now());
  const ContentRef shed =
      addThought(next.collection, QStringLiteral("Garden shed"), {paragraph("S", "tools")}, live.library.clock.now());
  // Neither the title nor the text contains "gard", so only the answer by meaning can bring this
  // thought into the list.
  const ContentRef orchard =
      addThought(next.collection, QStringLiteral("Orchard diary"), {paragraph("O", "apples")}, live.library.clock.now());
  live.store->setArchive(next);
  live.open(std::nullopt, controls);
  controls.attach(live.view());
  LinkPopovers popovers(controls, *live.store);
  ScriptedMentionMeaning meaning;
  // Ranked first by meaning: without a move it would lead the list.
  SearchMatch found;
  found.ref = orchard;
  found.title = QStringLiteral("Orchard diary");
  found.score = 0.9;
  meaning.answer = {found};
  popovers.setMentionMeaning(&meaning);
  live.caretAt(0);
  keyClicks(live.view(), QStringLiteral("see @gard"));
  // The picker is looked up on each call because it may not exist yet, which gives an empty list.
  // Rows without a thought ID are skipped, so these positions match selected() only while no day
  // row is shown, as with "gard".
  auto thoughtsListed = [&] {
    std::vector<QString> ids;
    if (MentionPicker* picker = popovers.mentions())
      for (const MentionRow& row : picker->rows())
        if (row.thoughtID) ids.push_back(*row.thoughtID);
    return ids;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] {
    drainEvents();
    return thoughtsListed().size() == 2;
  }, 10000));
  // The order of the two local matches is left open here but remembered, since the later check
  // needs them unmoved.
  const std::vector<QString> local = thoughtsListed();
  EXPECT_TRUE(std::ranges::is_permutation(local, std::vector<QString>{plans.rawID, shed.rawID}));
  EXPECT_EQ(popovers.mentions()->status(), MentionTexts::kSearchingByMeaning);
  // Down twice: the second thought, then the end of the list.
  keyClick(live.view(), Qt::Key_Down);
  keyClick(live.view(), Qt::Key_Down);
  ASSERT_EQ(popovers.mentions()->selected(), 1u);

  // The test's delays pass only when advanced by hand, so the answer cannot arrive before the Down
  // keys. Advancing earlier would test the unmoved list instead.
  live.library.delays.advance(MentionPicker::kMeaningPause);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    drainEvents();
    return thoughtsListed().size() == 3;
  }, 10000));
  // Four letters were typed, yet only the final text is asked for, not "g", "ga" and "gar" as
  // well.
  EXPECT_EQ(meaning.asked, std::vector<QString>{QStringLiteral("gard")});
  EXPECT_EQ(thoughtsListed(), (std::vector<QString>{local[0], local[1], orchard.rawID}));
  EXPECT_EQ(popovers.mentions()->selected(), 1u) << "the highlight stays on its row";
  EXPECT_EQ(popovers.mentions()->status(), std::nullopt);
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
  // Return acts on the highlighted row, so the thought must be in front before the key is sent. A
  // day row has no thought ID and cannot satisfy the comparison.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    drainEvents();
    return popovers.mentions() && !popovers.mentions()->rows().empty() &&
           popovers.mentions()->rows().front().thoughtID == other.rawID;
  }, 10000));
  // Counted after the typing, so the difference below is the insertion alone.
  const std::size_t before = live.steps();
  keyClick(live.view(), Qt::Key_Return);
  live.settle();
  // The picker is gone after Return, so it is asked for afresh and the earlier pointer is not used
  // again.
  EXPECT_EQ(popovers.mentions(), nullptr);
  EXPECT_EQ(live.shownText(), QStringLiteral("see ") + LinkMention::character());
  // "see " fills offsets 0 to 3, and the single chip character that replaces "@gard" sits at 4.
  EXPECT_EQ(EditorLinks::mention(live.view()->editorText(), 4),
            (LinkMention{QStringLiteral("velmora://thought/") + other.rawID, std::nullopt}));
  EXPECT_EQ(live.steps(), before + 1);
  EXPECT_EQ(live.newestStep().label, QStringLiteral("Mention thought"));
}

} // namespace
} // namespace velmora::testing

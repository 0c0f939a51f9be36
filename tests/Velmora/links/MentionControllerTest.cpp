// The "@" picker: its date rows for what is typed after the "@" (days at
// the next whole hour, "Set reminder…", "Pick a date…", their ids), the
// status line, the highlight that late rows never move, and the live
// picker driven by the keys: inserting a thought or a day, handing the
// typed text and the keyboard to the date panel, the keys and texts that
// end it, the side it keeps, and what it tells assistive technology.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/dates/DateMentionController.h"
#include "Velmora/dates/DateMentionPickerView.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/dates/DatePickerSlot.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/editor/chips/EditorLinks.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/links/views/LinkPopovers.h"
#include "Velmora/links/views/MentionChoice.h"
#include "Velmora/links/views/MentionMeaning.h"
#include "Velmora/links/views/MentionPickerView.h"

#include "core/dates/DateMentionDraft.h"
#include "core/dates/WallTime.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// 2026-05-09 06:13:20 in UTC.
constexpr Timestamp kMorning{800000000};

// Time zone and locale are fixed along with the time, so ids and labels do not vary with the
// machine. The environment points at the clock beside it, which is why the clock is declared first
// and the struct is used in place rather than copied.
struct PinnedDates {
  ManualClock clock{kMorning};
  DateEnvironment environment{&clock, QStringLiteral("UTC"), QLocale(QLocale::English, QLocale::UnitedStates)};
  DateCalendar calendar() const { return environment.currentCalendar(); }
};

std::vector<QString> idsOf(const std::vector<MentionChoice>& rows) {
  std::vector<QString> ids;
  for (const MentionChoice& row : rows) ids.push_back(row.id);
  return ids;
}

std::vector<QString> titlesOf(const std::vector<MentionChoice>& rows) {
  std::vector<QString> titles;
  for (const MentionChoice& row : rows) titles.push_back(row.title);
  return titles;
}

// The date chip a row would insert or suggest, or null for a thought row and for a calendar row
// without a suggestion. The pointer leads into the row itself, so the row has to outlive it.
const DateMention* chipOf(const MentionChoice& row) {
  if (const auto* date = std::get_if<MentionDateAction>(&row.action)) return &date->mention;
  if (const auto* calendar = std::get_if<MentionCalendarAction>(&row.action))
    return calendar->mention ? &*calendar->mention : nullptr;
  return nullptr;
}

// The expected id of a day row: the Unix second at which the day starts in the calendar, with ".0"
// after it. Two times on the same day give the same id.
QString dayID(Timestamp day, const DateCalendar& calendar) {
  return QStringLiteral("date:%1.0").arg(static_cast<qint64>(WallTime::startOfDay(day, calendar).unixSeconds()));
}

TEST(MentionChoice, DateRowsFollowWhatIsTyped) {
  const PinnedDates dates;
  const DateCalendar calendar = dates.calendar();
  const QString today = dayID(kMorning, calendar);
  // Neighbouring days are reached through the calendar instead of by adding a number of seconds,
  // and each is then cut to its own start by the id helper.
  const QString tomorrow = dayID(WallTime::addingDays(kMorning, 1, calendar), calendar);
  const QString yesterday = dayID(WallTime::addingDays(kMorning, -1, calendar), calendar);
  struct Case {
    QString query;
    std::vector<QString> ids;
  };
  // The order of ids matters, as whole lists are compared. A lone "t" gives no rows while "to"
  // gives both days it begins, and a query of spaces counts as empty. "remind" alone or followed
  // by a readable day gives just the reminder row, but "remind qwerty" falls back to the calendar
  // row.
  const Case cases[] = {
      {QString(), {today, tomorrow, "calendar"}},
      {QStringLiteral("   "), {today, tomorrow, "calendar"}},
      {QStringLiteral("t"), {}},
      {QStringLiteral("d"), {"calendar"}},
      {QStringLiteral("c"), {"calendar"}},
      {QStringLiteral("r"), {"calendar"}},
      {QStringLiteral("to"), {today, tomorrow, "calendar"}},
      {QStringLiteral("tod"), {today, "calendar"}},
      {QStringLiteral("ye"), {yesterday, "calendar"}},
      {QStringLiteral("TODAY"), {today, "calendar"}},
      {QStringLiteral("ToMoRRow"), {tomorrow, "calendar"}},
      {QStringLiteral("\u0437\u0430"), {tomorrow, "calendar"}},  // за(втра)
      {QStringLiteral("\u0432\u0447"), {yesterday, "calendar"}}, // вч(ера)
      {QStringLiteral("\u043A\u0430\u043B"), {"calendar"}},      // кал(ендарь)
      {QStringLiteral("remind"), {"reminder"}},
      {QStringLiteral("REMINDER"), {"reminder"}},
      {QStringLiteral("remind tomorrow"), {"reminder"}},
      {QStringLiteral("\u043D\u0430\u043F\u043E\u043C\u043D\u0438 \u0437\u0430\u0432\u0442\u0440\u0430"), {"reminder"}},
      {QStringLiteral("tomorrow 9am"), {tomorrow, "calendar"}},
      {QStringLiteral("\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 9"), {tomorrow, "calendar"}}, // завтра в 9
      {QStringLiteral("remind tomorrow 9am"), {"reminder"}},
      {QStringLiteral("remind qwerty"), {"calendar"}},
      {QStringLiteral("remind me tomorrow"), {"calendar"}},
      {QStringLiteral("reminderx"), {}},
      {QStringLiteral("garden"), {}},
  };
  for (const Case& c : cases) {
    const std::vector<MentionChoice> rows = MentionChoice::dates(c.query, kMorning, dates.environment);
    EXPECT_EQ(idsOf(rows), c.ids) << c.query.toStdString();
    // One call, one fresh chip: every row carries the same identity.
    std::optional<QString> chip;
    for (const MentionChoice& row : rows)
      if (const DateMention* mention = chipOf(row)) {
        if (!chip) chip = mention->id;
        EXPECT_EQ(mention->id, *chip) << c.query.toStdString();
      }
  }
  // The expected ids above come from the helper, so one literal pins their form. 06:13:20 is 22400
  // seconds into the day, and 1778307200 - 22400 = 1778284800.
  EXPECT_EQ(today, QStringLiteral("date:1778284800.0"));
}

TEST(MentionChoice, DaysCarryTheNextWholeHourAndTheReminderRowAsksForATime) {
  const PinnedDates dates;
  const DateCalendar calendar = dates.calendar();
  const std::vector<MentionChoice> rows = MentionChoice::dates(QString(), kMorning, dates.environment);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(titlesOf(rows), (std::vector<QString>{"Today", "Tomorrow", "Pick a date\u2026"}));
  // The clock stands at 06:13:20, so the next whole hour is 07:00 on the same day. Tomorrow's chip
  // has the same hour, one calendar day later.
  const Timestamp seven = *WallTime::onDay(kMorning, 7, 0, calendar);
  EXPECT_EQ(chipOf(rows[0])->date, seven);
  EXPECT_EQ(chipOf(rows[1])->date, WallTime::addingDays(seven, 1, calendar));
  EXPECT_FALSE(chipOf(rows[0])->reminder);
  // The detail is the chip's own label, so the row shows the very date and time that would be
  // inserted.
  EXPECT_EQ(rows[0].detail, chipOf(rows[0])->label(dates.environment));
  EXPECT_EQ(rows[2].detail, QStringLiteral("Add a date or reminder"));
  EXPECT_EQ(chipOf(rows[2]), nullptr) << "the calendar row suggests no chip";

  const std::vector<MentionChoice> reminder =
      MentionChoice::dates(QStringLiteral("remind tomorrow"), kMorning, dates.environment);
  ASSERT_EQ(reminder.size(), 1u);
  EXPECT_EQ(reminder[0].title, QStringLiteral("Set reminder\u2026"));
  EXPECT_EQ(reminder[0].symbol, QStringLiteral("bell"));
  // The reminder row carries a chip too: tomorrow at 07:00 with the reminder already on. Its
  // detail adds a request for a time to the chip's label.
  const DateMention* asked = chipOf(reminder[0]);
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(asked->reminder);
  EXPECT_EQ(asked->date, WallTime::addingDays(seven, 1, calendar));
  EXPECT_EQ(reminder[0].detail, asked->label(dates.environment) + QStringLiteral(" \u00B7 choose a time"));

  // Late in the evening the next whole hour is tomorrow: the chip keeps the
  // current time instead of landing at midnight.
  const Timestamp late = WallTime::onDay(kMorning, 23, 40, calendar)->adding(17);
  const std::vector<MentionChoice> evening = MentionChoice::dates(QString(), late, dates.environment);
  // The time is 23:40:17 and the chip gets 23:40:00: the seconds are dropped, and the day is still
  // today.
  EXPECT_EQ(chipOf(evening[0])->date, late.adding(-17));
  EXPECT_EQ(evening[0].id, rows[0].id) << "a day's id does not depend on the time of day";
}

TEST(MentionSearchFeedback, TheFirstRuleThatAppliesGivesTheStatus) {
  // Each case sets more conditions than the rule it tests needs, so the status also proves which
  // rule comes first. The cases run from the strongest rule down to no status.
  struct Case {
    const char* query;
    MentionSearchFeedback feedback;
    bool restoring;
    bool preparing;
    QString status;
  };
  // A failed local search wins even over an empty query, so this set leaves that failure off. With
  // it on, the weaker rules could not be reached.
  const MentionSearchFeedback all{true, true, true, false};
  const Case cases[] = {
      {"", {.localFailed = true}, true, true, MentionTexts::kLocalFailed},
      {"", all, true, true, QStringLiteral("Type a thought or date")},
      {"gar", all, true, true, MentionTexts::kRestoringMeaning},
      {"gar", all, false, true, MentionTexts::kMeaningUnavailable},
      {"gar", {.localPending = true, .semanticPending = true}, false, true, MentionTexts::kSearchingByMeaning},
      {"gar", {.localPending = true}, false, true, QStringLiteral("Searching your writing\u2026")},
      {"gar", {}, false, true, MentionTexts::kStillPreparing},
      {"gar", {}, false, false, QString()},
      {" ", {}, false, false, QString()},
  };
  // The empty query brings the prompt to type something, but a single space does not: with nothing
  // pending it gives an empty status.
  for (const Case& c : cases)
    EXPECT_EQ(c.feedback.message(QString::fromLatin1(c.query), c.restoring, c.preparing), c.status) << c.query;
  EXPECT_EQ(MentionTexts::kLocalFailed,
            QStringLiteral("Couldn\u2019t search local writing. Try changing your search."));
}

// A row made through the same function as real matches, with "t:" before the thought's id as its
// row id. Without a title the id serves as one, which keeps the lists below short to read.
MentionChoice thoughtRow(const char* id, const char* title = nullptr) {
  SearchMatch match;
  match.ref = ContentRef::thought(QString::fromLatin1(id));
  match.title = QString::fromLatin1(title ? title : id);
  return thoughtChoice(match);
}

TEST(MentionSelection, RowsArrivingAfterTheUserMovedStayBehindTheHighlight) {
  MentionSelection selection;
  // Before any move the list simply follows the newest order.
  selection.update({thoughtRow("A"), thoughtRow("B")});
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:A"));
  // M arrives in front while nothing has been moved, so it takes the first place, yet the
  // highlight stays on A, which is now second.
  selection.update({thoughtRow("M"), thoughtRow("A"), thoughtRow("B")});
  EXPECT_EQ(idsOf(selection.rows), (std::vector<QString>{"t:M", "t:A", "t:B"}));
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:A")) << "kept by identity, not by place";

  // This first move changes how later updates are merged: from here on the order already shown
  // wins over the order that arrives.
  selection.move(1);
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:B"));
  // Late rows: N and O go after the rows shown, A is gone, B keeps its place
  // and takes its newer words.
  selection.update({thoughtRow("N"), thoughtRow("B", "B renamed"), thoughtRow("M"), thoughtRow("O")});
  // Shown were M, A, B and N, B, M, O arrive. M and B stay in their old order, A drops out, and N
  // and O follow in the order they came.
  EXPECT_EQ(idsOf(selection.rows), (std::vector<QString>{"t:M", "t:B", "t:N", "t:O"}));
  EXPECT_EQ(selection.rows[1].title, QStringLiteral("B renamed"));
  EXPECT_EQ(selection.selectedIndex(), 1u);

  // The highlighted row going takes the highlight to the first row.
  selection.update({thoughtRow("M"), thoughtRow("N")});
  // B was highlighted and is missing from the new rows, so its id can no longer be kept. With no
  // rows at all there is no selected id either, rather than a stale one.
  EXPECT_EQ(selection.selectedID, QStringLiteral("t:M"));
  selection.update({});
  EXPECT_EQ(selection.selectedID, std::nullopt);
}

TEST(MentionSelection, MovingStopsAtEitherEnd) {
  MentionSelection selection;
  // A move on an empty list selects nothing but still counts as navigating, so it already switches
  // on the merging that protects the highlight.
  selection.move(1);
  EXPECT_TRUE(selection.navigating);
  EXPECT_EQ(selection.selectedID, std::nullopt);
  selection.update({thoughtRow("A"), thoughtRow("B"), thoughtRow("C")});
  struct Step {
    int by;
    const char* lands;
  };
  // The moves do not wrap: a further step down from C stays on C, and a further step up from A
  // stays on A.
  const Step steps[] = {{-1, "t:A"}, {1, "t:B"}, {1, "t:C"}, {1, "t:C"}, {-1, "t:B"}, {-1, "t:A"}, {-1, "t:A"}};
  for (const Step& step : steps) {
    selection.move(step.by);
    EXPECT_EQ(selection.selectedID, QString::fromLatin1(step.lands));
  }
}

// Answers by meaning as the test says, at once.
class ScriptedMentionMeaning final : public MentionMeaning {
public:
  bool configured() const override { return true; }
  // The query is recorded before the answer is given, so a test can check how often and with what
  // text it was asked. The second argument is ignored, and the answer is a copy of what the field
  // holds at that moment.
  Pending<MentionMeaningResult> search(const QString& query, const std::optional<QString>&) override {
    asked.push_back(query);
    return fulfilled(MentionMeaningResult(answer));
  }
  std::vector<SearchMatch> answer;
  std::vector<QString> asked;
};

// The ids of the thought rows in list order, with date and calendar rows left out. A null picker
// gives an empty list, so a wait can poll this before the picker opens or after it closes.
std::vector<QString> thoughtsListed(const MentionController* picker) {
  std::vector<QString> ids;
  if (picker)
    for (const MentionChoice& row : picker->rows())
      if (const auto* thought = std::get_if<MentionThoughtAction>(&row.action))
        ids.push_back(thought->match.ref->rawID);
  return ids;
}

// A live editor with its controls and link pop-ups, and thoughts to find.
struct MentionEditor {
  // By default the open thought has one empty paragraph, so positions in the typed text are
  // positions in the editor's text.
  explicit MentionEditor(std::vector<Block> blocks = {paragraph("A", "")}) : live(std::move(blocks)) {}

  // Adds a thought to the store through a changed copy of the archive, which takes effect when it
  // is set back. The block id is the title's first letter and a running number, so "Garden plans"
  // gets G0 and "Garden shed" gets G1 instead of both claiming one id.
  ContentRef addOther(const QString& title) {
    Archive next = live.store->archive();
    const ContentRef made =
        addThought(next.collection, title, {paragraph(title.left(1) + QString::number(others++), "words")},
                   live.library.clock.now());
    live.store->setArchive(next);
    return made;
  }
  // The order matters: the view exists once the editor is open, the controls attach to that view,
  // and the pop-ups are built on the controls. Focus comes last, since keys are sent to whichever
  // widget holds it.
  void open() {
    live.open(std::nullopt, controls);
    controls.attach(live.view());
    popovers = std::make_unique<LinkPopovers>(controls, *live.store);
    live.view()->setFocus();
    live.caretAt(0);
  }
  // Null while no picker is open, and to be called only after opening, since the pop-ups do not
  // exist before. The tests ask again after keys that may close the picker instead of relying on
  // an old pointer.
  MentionController* picker() const { return popovers->mentions(); }
  // Text goes to the editor's view wherever the focus is, while single keys go to the focused
  // widget. Once the date panel has the keyboard, text for its field must be sent to the field
  // directly.
  void type(const QString& text) {
    keyClicks(live.view(), text);
    drainEvents();
  }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    drainEvents();
  }
  // Search results arrive through events, so these are drained before each check. Gives false if
  // the condition has not come true within ten seconds.
  bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(
        [&] {
          drainEvents();
          return done();
        },
        10000);
  }
  // Built on the clock of the library under test with the system's zone and the default locale, so
  // days worked out in a test can be compared with what the picker inserts. It points at that
  // clock and must not outlive this object.
  DateEnvironment dates() const {
    return {&live.library.clock, QString::fromUtf8(QTimeZone::systemTimeZoneId()), QLocale()};
  }

  // Members are destroyed in reverse order: the pop-ups go before the editor and the controls they
  // were built on. Reordering these fields would break that.
  EditorControls controls;
  LiveEditor live;
  std::unique_ptr<LinkPopovers> popovers;
  int others = 0;
};

TEST(MentionController, AThoughtFoundByMeaningJoinsAtTheEndOnceTheUserHasMoved) {
  MentionEditor m;
  const ContentRef plans = m.addOther(QStringLiteral("Garden plans"));
  const ContentRef shed = m.addOther(QStringLiteral("Garden shed"));
  const ContentRef orchard = m.addOther(QStringLiteral("Orchard diary"));
  m.open();
  ScriptedMentionMeaning meaning;
  // Ranked first by meaning: without a move it would lead the list.
  SearchMatch found;
  found.ref = orchard;
  found.title = QStringLiteral("Orchard diary");
  found.score = 0.9;
  meaning.answer = {found};
  // Set after opening, because the pop-ups are made there, and before typing, so the first search
  // already has it.
  m.popovers->setMentionMeaning(&meaning);
  m.type(QStringLiteral("see @gard"));
  ASSERT_TRUE(m.waitFor([&] { return thoughtsListed(m.picker()).size() == 2; }));
  const std::vector<QString> local = thoughtsListed(m.picker());
  // The order of the two local matches is not part of the check, so it is read once and used below
  // as the order that has to hold.
  EXPECT_TRUE(std::ranges::is_permutation(local, std::vector<QString>{plans.rawID, shed.rawID}));
  EXPECT_EQ(m.picker()->status(), MentionTexts::kSearchingByMeaning);
  // No day begins with "gard": the rows are the thoughts alone. Down twice:
  // the second thought, then the end of the list.
  ASSERT_EQ(m.picker()->rows().size(), 2u);
  m.key(Qt::Key_Down);
  m.key(Qt::Key_Down);
  ASSERT_EQ(m.picker()->selection().selectedIndex(), 1u);

  // The search by meaning waits for a pause measured by the test's own delays, so it starts here
  // and not by real time. The two Downs before it therefore surely come first.
  m.live.library.delays.advance(MentionController::kMeaningPause);
  ASSERT_TRUE(m.waitFor([&] { return thoughtsListed(m.picker()).size() == 3; }));
  // One question for the whole word: typing g, a, r, d did not ask four times, because the pause
  // had not run out between the letters.
  EXPECT_EQ(meaning.asked, std::vector<QString>{QStringLiteral("gard")});
  EXPECT_EQ(thoughtsListed(m.picker()), (std::vector<QString>{local[0], local[1], orchard.rawID}));
  EXPECT_EQ(m.picker()->selection().selectedIndex(), 1u) << "the highlight stays on its row";
  EXPECT_EQ(m.picker()->status(), QString());
}

TEST(MentionController, ReturnOnAThoughtInsertsItsChipAsOneStep) {
  MentionEditor m;
  const ContentRef other = m.addOther(QStringLiteral("Garden plans"));
  m.open();
  m.type(QStringLiteral("see @"));
  MentionController* picker = m.picker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->rows().front().title, QStringLiteral("Today"));
  EXPECT_EQ(picker->status(), QStringLiteral("Type a thought or date"));
  m.type(QStringLiteral("gard"));
  ASSERT_TRUE(m.waitFor([&] { return thoughtsListed(m.picker()) == std::vector<QString>{other.rawID}; }));
  // Counted after the typing, so the difference below is due to the insertion alone.
  const std::size_t before = m.live.steps();
  m.key(Qt::Key_Return);
  m.live.settle();
  EXPECT_EQ(m.picker(), nullptr);
  EXPECT_EQ(m.live.shownText(), QStringLiteral("see ") + LinkMention::character());
  // "see " takes four units, so the chip's single character stands at position 4, where the "@"
  // was. The link it carries is the address of the chosen thought.
  EXPECT_EQ(EditorLinks::mention(m.live.view()->editorText(), 4),
            (LinkMention{QStringLiteral("velmora://thought/") + other.rawID, std::nullopt}));
  EXPECT_EQ(m.live.steps(), before + 1);
  EXPECT_EQ(m.live.newestStep().label, QStringLiteral("Mention thought"));
}

TEST(MentionController, AThoughtGoneSinceTheSearchIsRefusedWithAReason) {
  MentionEditor m;
  const ContentRef other = m.addOther(QStringLiteral("Garden plans"));
  m.open();
  m.type(QStringLiteral("@gard"));
  ASSERT_TRUE(m.waitFor([&] { return thoughtsListed(m.picker()) == std::vector<QString>{other.rawID}; }));
  // A copy, taken while the thought can still be chosen. No day begins with "gard", so the last
  // row is the thought.
  const MentionChoice row = m.picker()->rows().back();
  Archive next = m.live.store->archive();
  Thought gone = *next.collection.thoughts.find(other.rawID);
  gone.trashed = m.live.library.clock.now();
  next.collection.thoughts.set(gone.id, gone);
  m.live.store->setArchive(next);
  // The row is handed over directly, as if it had been chosen just before the list caught up with
  // the trashing. The choice has to look at the store again rather than trust the row.
  m.picker()->choose(row);
  ASSERT_NE(m.picker(), nullptr) << "the picker stays open";
  EXPECT_EQ(m.picker()->status(), QStringLiteral("That thought is no longer available. Choose another match."));
  EXPECT_TRUE(thoughtsListed(m.picker()).empty()) << "the rows are made again without it";
  EXPECT_EQ(m.live.shownText(), QStringLiteral("@gard"));
}

TEST(MentionController, ADayFromTheQueryIsInsertedAtTheDraftTime) {
  MentionEditor m;
  m.open();
  m.type(QStringLiteral("Call @tom"));
  ASSERT_NE(m.picker(), nullptr);
  ASSERT_EQ(m.picker()->rows().front().title, QStringLiteral("Tomorrow"));
  m.key(Qt::Key_Return);
  m.live.settle();
  EXPECT_EQ(m.picker(), nullptr);
  ASSERT_EQ(m.live.shownText(), QStringLiteral("Call ") + DateMention::character());
  // "Call " takes five units, so the chip is at position 5.
  const std::optional<DateMention> chip = EditorDates::mention(*m.live.view(), 5);
  ASSERT_TRUE(chip);
  const DateEnvironment dates = m.dates();
  const DateCalendar calendar = dates.currentCalendar();
  // The expected time is not written out but made with a fresh draft moved to tomorrow, so the
  // picker and the date panel's draft have to agree on the hour.
  DateMentionDraft draft(std::nullopt, dates.now(), dates);
  draft.selectDay(WallTime::addingDays(dates.now(), 1, calendar), dates);
  EXPECT_EQ(chip->date, draft.mention.date) << "tomorrow at the next whole hour, not at midnight";
  EXPECT_NE(WallTime::fields(chip->date, calendar).hour, 0);
  EXPECT_FALSE(chip->reminder);
}

TEST(MentionController, PickADateHandsTheTypedTextAndTheKeyboardToTheDatePanel) {
  MentionEditor m;
  m.open();
  // Nothing typed: Down twice reaches "Pick a date…"; what is typed next
  // goes into the panel's date field, not after the "@".
  m.type(QStringLiteral("see @"));
  m.key(Qt::Key_Down);
  m.key(Qt::Key_Down);
  // The rows are Today, Tomorrow and the calendar row, so two steps from the first land on the
  // third.
  ASSERT_EQ(m.picker()->selection().selected()->id, QStringLiteral("calendar"));
  m.key(Qt::Key_Return);
  EXPECT_EQ(m.picker(), nullptr);
  DateMentionController* panel = DatePickerSlot::of(*m.live.view()).current();
  ASSERT_NE(panel, nullptr);
  QLineEdit* field = panel->view()->dateInput()->field();
  EXPECT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->text(), QString());
  // Sent to the field itself; the editor's text checked below must stay "see @", with none of
  // these letters in it.
  keyClicks(field, QStringLiteral("fri"));
  drainEvents();
  EXPECT_EQ(field->text(), QStringLiteral("fri"));
  EXPECT_EQ(m.live.shownText(), QStringLiteral("see @"));
  // Closing the panel without inserting leaves the first "@" in the text, and the second half of
  // the test starts from there.
  DatePickerSlot::of(*m.live.view()).close();

  // A query that names a day: its row, then "Pick a date…", which opens the
  // panel with that text, already read as the day.
  m.live.view()->setFocus();
  // The caret goes to the end, after the "@" left behind. The space typed next sets the new "@"
  // apart from it.
  m.key(Qt::Key_End, Qt::ControlModifier);
  m.type(QStringLiteral(" @next week"));
  ASSERT_NE(m.picker(), nullptr);
  ASSERT_EQ(m.picker()->rows().size(), 2u);
  m.key(Qt::Key_Down);
  m.key(Qt::Key_Return);
  panel = DatePickerSlot::of(*m.live.view()).current();
  ASSERT_NE(panel, nullptr);
  field = panel->view()->dateInput()->field();
  EXPECT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->text(), QStringLiteral("next week"));
  const DateCalendar calendar = m.dates().currentCalendar();
  // "next week" is read as seven days from now. Only the day is compared, as the time of day is
  // the draft's own.
  EXPECT_TRUE(
      WallTime::sameDay(panel->draft().mention.date, WallTime::addingDays(m.dates().now(), 7, calendar), calendar));
  // Return inserts the chip in place of the whole "@" text.
  QTest::keyClick(field, Qt::Key_Return);
  m.live.settle();
  // Before the insertion the text was "see @ @next week". The chip takes the place of "@next
  // week", both words included, while the older "@" and the space stay.
  EXPECT_EQ(m.live.shownText(), QStringLiteral("see @ ") + DateMention::character());
}

TEST(MentionController, SetReminderOpensThePanelWithTheReminderOn) {
  MentionEditor m;
  m.open();
  m.type(QStringLiteral("@remind tomorrow"));
  ASSERT_NE(m.picker(), nullptr);
  ASSERT_EQ(m.picker()->rows().size(), 1u);
  EXPECT_EQ(m.picker()->rows()[0].title, QStringLiteral("Set reminder\u2026"));
  // Tab chooses the highlighted row just as Return does in the other tests.
  m.key(Qt::Key_Tab);
  DateMentionController* panel = DatePickerSlot::of(*m.live.view()).current();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->draft().mention.reminder);
  EXPECT_EQ(QApplication::focusWidget(), panel->view()->dateInput()->field());
  DatePickerSlot::of(*m.live.view()).close();
}

TEST(MentionController, KeysAndTextThatEndTheQueryClosePicker) {
  struct Case {
    const char* name;
    std::function<void(MentionEditor&)> act;
    QString text; // what the editor holds afterwards
  };
  const Case cases[] = {
      {"Left moves the caret", [](MentionEditor& m) { m.key(Qt::Key_Left); }, QStringLiteral("a @go")},
      {"Home moves the caret", [](MentionEditor& m) { m.key(Qt::Key_Home); }, QStringLiteral("a @go")},
      {"Shift-Return breaks the line", [](MentionEditor& m) { m.key(Qt::Key_Return, Qt::ShiftModifier); },
       QStringLiteral("a @go\u2028")},
      {"a second @", [](MentionEditor& m) { m.type(QStringLiteral("@")); }, QStringLiteral("a @go@")},
      {"Escape", [](MentionEditor& m) { m.key(Qt::Key_Escape); }, QStringLiteral("a @go")},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh editor, since the one before has closed its picker and may have moved
    // the caret or changed the text.
    MentionEditor m;
    m.open();
    m.type(QStringLiteral("a @go"));
    ASSERT_NE(m.picker(), nullptr) << c.name;
    c.act(m);
    EXPECT_EQ(m.picker(), nullptr) << c.name;
    // A line break may show as a paragraph separator, a line separator or a newline; the three are
    // made one so that the comparison does not depend on which is used.
    EXPECT_EQ(m.live.shownText().replace(QChar(0x2029), QChar(0x2028)).replace(u'\n', QChar(0x2028)), c.text) << c.name;
  }

  // A query may hold spaces and run to 350 units from the "@"; one more
  // ends it.
  MentionEditor m;
  m.open();
  m.type(QStringLiteral("@two words"));
  ASSERT_NE(m.picker(), nullptr);
  EXPECT_EQ(m.picker()->query(), QStringLiteral("two words"));
  // "two words" is 9 units, so 340 more make a query of 349, and the "@" makes 350. The text goes
  // in at once and not by keys, so the pickers are then told to synchronize.
  m.live.view()->input().insertText(QString(349 - 9, u'x'));
  m.live.coordinator().neighbours().synchronizePickers();
  drainEvents();
  ASSERT_NE(m.picker(), nullptr) << "350 units from the @";
  // The range counts the "@", so it is one longer than the query. The next x would make it 351,
  // and the picker closes.
  EXPECT_EQ(m.picker()->queryRange()->length, 350);
  m.type(QStringLiteral("x"));
  EXPECT_EQ(m.picker(), nullptr);
}

TEST(MentionController, ArrowsAreAnnouncedAndPointingChoosesSilently) {
  MentionEditor m;
  m.open();
  m.type(QStringLiteral("@"));
  MentionController* picker = m.picker();
  ASSERT_NE(picker, nullptr);
  const std::vector<MentionChoice> rows = picker->rows();
  ASSERT_EQ(rows.size(), 3u);
  m.key(Qt::Key_Down);
  // Title, detail and place are read out together, with the place counted from one: the second row
  // is "2 of 3".
  EXPECT_EQ(picker->lastAnnouncement(),
            rows[1].title + QStringLiteral(", ") + rows[1].detail + QStringLiteral(", 2 of 3"));
  EXPECT_EQ(picker->view()->accessibleName(), QStringLiteral("Mention a thought or date"));

  picker->pointed(QStringLiteral("calendar"));
  EXPECT_EQ(picker->selection().selected()->id, QStringLiteral("calendar"));
  // The highlight has moved to the third row, yet the last announcement is still the one for the
  // second.
  EXPECT_EQ(picker->lastAnnouncement(),
            rows[1].title + QStringLiteral(", ") + rows[1].detail + QStringLiteral(", 2 of 3"))
      << "pointing is not announced";
  EXPECT_TRUE(picker->view()->rows()[2]->chosen());
  // An id that no row has leaves the highlight where it was.
  picker->pointed(QStringLiteral("nothing"));
  EXPECT_EQ(picker->selection().selected()->id, QStringLiteral("calendar"));
}

TEST(MentionController, ThePanelKeepsItsSideAndClosesWithoutRoom) {
  // Eighteen lines push the caret towards the bottom of the window, where the panel has to open
  // above it.
  std::vector<Block> blocks;
  for (int i = 0; i < 18; ++i) blocks.push_back(paragraph(QStringLiteral("P%1").arg(i), QStringLiteral("line")));
  MentionEditor m(blocks);
  m.open();
  m.live.caretAt(m.live.shownText().size());
  m.type(QStringLiteral(" @"));
  MentionController* picker = m.picker();
  ASSERT_NE(picker, nullptr);
  const QRect caret = m.live.view()->cursorRect();
  const QRect panel = picker->view()->geometry();
  // How far down the last line lies depends on the font, so with a small one the test is skipped
  // instead of failing for want of a low caret.
  if (caret.bottom() < 450) GTEST_SKIP() << "the last line is not near the bottom at this font size";
  EXPECT_EQ(picker->above(), true);
  EXPECT_LT(panel.bottom(), caret.top());
  EXPECT_EQ(panel.width(), 370);
  EXPECT_GE(panel.top(), 8);
  m.type(QStringLiteral("zz"));
  ASSERT_NE(m.picker(), nullptr);
  EXPECT_EQ(picker->above(), true) << "the side holds while the query changes";
}

TEST(MentionController, ThePickerClosesWhenItsSideHasNoRoomLeft) {
  MentionEditor m;
  m.open();
  m.type(QStringLiteral("@"));
  ASSERT_NE(m.picker(), nullptr);
  EXPECT_EQ(m.picker()->above(), false);
  // The window shrinks under the panel: less than 160 below the "@".
  m.live.view()->setGeometry(0, 0, 900, 150);
  m.live.window->resize(900, 150);
  drainEvents();
  EXPECT_EQ(m.picker(), nullptr);
}

TEST(MentionPickerView, RowsAreTwoLinesAndOnlyChangedRowsAreMadeAgain) {
  MentionPickerView view;
  view.resize(MentionPickerView::kWidth, 300);
  const PinnedDates dates;
  MentionSelection selection;
  selection.update(MentionChoice::dates(QString(), kMorning, dates.environment));
  view.update(selection, MentionTexts::kEmptyStatus);
  ASSERT_EQ(view.rows().size(), 3u);
  EXPECT_EQ(view.heading()->text(), QStringLiteral("Thoughts & dates"));
  EXPECT_EQ(view.footer()->text(), QStringLiteral("\u2191\u2193  Choose     \u21B5  Insert     esc  Dismiss"));
  EXPECT_FALSE(view.status()->isHidden());
  EXPECT_TRUE(view.empty()->isHidden());
  // Three rows of 54 and 106 for the rest make 268. With the status hidden, further down, the rest
  // is 68, so the status line accounts for 38.
  EXPECT_EQ(view.preferredHeight(), 3 * 54 + 106);
  EXPECT_EQ(view.rows()[1]->geometry().top(), 54);
  EXPECT_EQ(view.rows()[1]->height(), 54);
  EXPECT_EQ(view.rows()[0]->accessibleDescription(), view.rows()[0]->choice().detail);
  EXPECT_TRUE(view.rows()[0]->chosen());
  // The pointer moving onto a row points at it, once until it leaves.
  std::vector<QString> pointedAt;
  view.pointedAt = [&](const QString& id) { pointedAt.push_back(id); };
  // Two moves over the same row give one report, so a pointer jittering in place does not keep
  // taking the highlight back from the arrow keys.
  for (int i = 0; i < 2; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(20, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.rows()[2], &move);
  }
  EXPECT_EQ(pointedAt, std::vector<QString>{QStringLiteral("calendar")});

  // The same rows again with the highlight moved: the same row views.
  const std::vector<MentionPickerRow*> before = view.rows();
  selection.move(1);
  view.update(selection, QString());
  EXPECT_EQ(view.rows(), before);
  EXPECT_TRUE(view.rows()[1]->chosen());
  EXPECT_FALSE(view.rows()[0]->chosen());
  EXPECT_TRUE(view.status()->isHidden());
  EXPECT_EQ(view.preferredHeight(), 3 * 54 + 68);

  // A new title makes them again.
  std::vector<MentionChoice> renamed = selection.rows;
  // The third row is changed but the first is compared, so one new title replaces the whole set of
  // row widgets.
  renamed[2].title = QStringLiteral("Choose a day");
  selection.update(renamed);
  view.update(selection, QString());
  EXPECT_NE(view.rows()[0], before[0]);

  // No rows: one row's room, the empty words and a shorter hint.
  selection.update({});
  view.update(selection, MentionTexts::kSearchingByMeaning);
  EXPECT_TRUE(view.rows().empty());
  EXPECT_FALSE(view.empty()->isHidden());
  // The empty words depend on the status: while a search is still running they say so, and once it
  // cannot add anything they say that nothing matches.
  EXPECT_EQ(view.empty()->text(), QStringLiteral("Searching your writing\u2026"));
  EXPECT_EQ(view.footer()->text(), QStringLiteral("esc  Dismiss"));
  EXPECT_EQ(view.list()->height(), 54);
  view.update(selection, MentionTexts::kMeaningUnavailable);
  EXPECT_EQ(view.empty()->text(), QStringLiteral("No matching thoughts"));
  // An empty list still takes the height of one row, so the panel is 54 + 106 = 160 high.
  EXPECT_EQ(view.preferredHeight(), 54 + 106);
}

TEST(MentionPickerView, ARowWithoutDetailCentresItsWrappedTitle) {
  MentionChoice plain = thoughtRow("A", "A title long enough to wrap over two lines in the row of the picker here");
  plain.detail.clear();
  MentionPickerRow wrapped(plain);
  wrapped.resize(354, 54);
  const QRectF title = wrapped.titleArea();
  EXPECT_LE(title.height(), 36);
  EXPECT_GT(title.height(), 20) << "two lines";
  // 27 is half of the row's 54, so the title is centred when there is no detail below it.
  EXPECT_NEAR(title.center().y(), 27, 0.5);

  // Longer than the row holds: whole lines only, the last elided; no line is
  // cut by the title's area.
  MentionChoice longer = thoughtRow("C", "A passage that opens a thought and then runs on for long enough that "
                                         "three or even four lines of the row could never hold all of it at once");
  longer.detail.clear();
  MentionPickerRow fitted(longer);
  fitted.resize(354, 54);
  QFont wrappedFont = fitted.font();
  wrappedFont.setPixelSize(13);
  const double line = QFontMetricsF(wrappedFont).lineSpacing();
  // The title may take up to 36, cut down to whole lines. A spacing of 16 would give 2 lines and a
  // height of 32, with the other 4 left unused. The font is set to 13 pixels to measure the same
  // lines as the row.
  const int wholeLines = static_cast<int>(36 / line);
  const QRectF fittedArea = fitted.titleArea();
  EXPECT_DOUBLE_EQ(fittedArea.height(), wholeLines * line) << "a partly shown line";
  EXPECT_GE(fittedArea.top(), 0);
  EXPECT_LE(fittedArea.bottom(), 54);
  ASSERT_EQ(fitted.titleLines().size(), wholeLines);
  EXPECT_TRUE(fitted.titleLines().back().endsWith(QChar(0x2026)));

  MentionChoice detailed = thoughtRow("B", "Garden");
  detailed.detail = QStringLiteral("roses · Created 1 May");
  MentionPickerRow twoLines(detailed);
  twoLines.resize(354, 54);
  // The title runs from 9 to 28 and the detail from 29 to 45, which leaves 9 above and 9 below in
  // a row of 54. The detail is 12 wider than the title.
  EXPECT_EQ(twoLines.titleArea(), QRectF(44, 9, 354 - 76, 19));
  EXPECT_EQ(twoLines.detailArea(), QRectF(44, 29, 354 - 64, 16));

  // Keep a picture of the picker when asked.
  const QByteArray folder = qgetenv("VELMORA_KEEP_MENTION_SCREENSHOT");
  // Without the variable the test ends here, and what follows draws a picture and checks nothing.
  if (folder.isEmpty()) return;
  MentionPickerView view;
  const PinnedDates dates;
  MentionSelection selection;
  std::vector<MentionChoice> rows = MentionChoice::dates(QStringLiteral("to"), kMorning, dates.environment);
  rows.push_back(detailed);
  rows.push_back(plain);
  selection.update(rows);
  // One step down puts the highlight on Tomorrow, so the picture shows a chosen row that is not
  // the first.
  selection.move(1);
  view.update(selection, MentionTexts::kSearchingByMeaning);
  // Sized after the update, because the preferred height depends on the rows and on whether a
  // status is shown.
  view.resize(MentionPickerView::kWidth, view.preferredHeight());
  view.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/mention-picker.png"));
}

} // namespace
} // namespace velmora::testing

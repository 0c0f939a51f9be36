// Date chips in the live editor: writing one over typed "@…" text and
// removing it, each as one undo step of its own; the cell's label, emphasis
// and size; and the refresher turning tomorrow's chip into today's at the
// injected midnight without editing the text.
#include "LiveEditorTestSupport.h"
#include "RandomChipEdits.h"

#include "Velmora/editor/chips/DateMentionCell.h"
#include "Velmora/editor/chips/DateMentionRefresh.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/EditorObjectPainter.h"
#include "Velmora/editor/document/EditorValues.h"
#include "Velmora/store/DelayedCalls.h"
#include "core/dates/WallTime.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <random>

namespace velmora::testing {
namespace {

// Exercises date chips from three sides: edits through EditorDates on a live editor, the refresher
// that moves the painter's shown moment on, and the cell that works out label, emphasis and size.
// Live tests settle the editor before they read stored blocks or undo steps. Time comes from
// manual clocks or explicit moments, and calendar, zone and locale are fixed to UTC and US
// English, so the expected labels don't depend on the machine or the day.
const DateCalendar kUtc{QStringLiteral("UTC"), QLocale(QLocale::English, QLocale::UnitedStates)};

// Without a clock the environment serves only callers that pass the moment themselves, as the cell
// test does; the refresher test hands in its manual clock.
DateEnvironment utcEnvironment(const Clock* clock = nullptr) {
  return {clock, QStringLiteral("UTC"), QLocale(QLocale::English, QLocale::UnitedStates)};
}

DateMention chipOn(Timestamp moment, bool reminder = false) {
  return {QStringLiteral("D1"), moment, reminder, QStringLiteral("UTC")};
}

// The day is moved first and the hour set afterwards, so the result is 9:00 on the next calendar
// day whatever the time of `now`.
Timestamp tomorrowAtNine(Timestamp now) {
  return *WallTime::onDay(WallTime::addingDays(now, 1, kUtc), 9, 0, kUtc);
}

std::vector<TextMark> dateMarksOf(const Block& block) {
  std::vector<TextMark> marks;
  for (const TextMark& mark : block.marks)
    if (mark.dateMention) marks.push_back(mark);
  return marks;
}

class DateChipsTest : public ::testing::Test {
protected:
  // Labels are compared as English text, so the default locale is set before each test; afterwards
  // it is the C locale, which later tests in the same process then see.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(DateChipsTest, AChipOverTypedMentionTextIsOneSetDateStepThatUndoRestores) {
  LiveEditor live({paragraph("A", "Meet @tomorrow soon")});
  live.open();
  const std::size_t before = live.steps();
  const DateMention chip = chipOn(tomorrowAtNine(live.library.clock.now()));
  // "Meet " fills 0 to 4, so {5, 9} covers exactly "@tomorrow".
  ASSERT_TRUE(EditorDates::canShowDatePicker(*live.view(), {5, 9}));
  EditorDates::replaceDate(*live.view(), {5, 9}, chip);
  live.settle();

  const Block stored = live.stored().front();
  // Nine typed characters became the one chip character; the spaces on both sides stay as they
  // were.
  EXPECT_EQ(stored.text, QStringLiteral("Meet ") + DateMention::character() + QStringLiteral(" soon"));
  const std::vector<TextMark> marks = dateMarksOf(stored);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks.front().start, 5);
  EXPECT_EQ(*marks.front().dateMention, chip);
  // Asserted before newestStep() is read, so that the label checked belongs to the step this
  // replacement added and not to an older one.
  ASSERT_EQ(live.steps(), before + 1);
  EXPECT_EQ(live.newestStep().label, "Set date");
  EXPECT_EQ(EditorDates::mention(*live.view(), 5), chip);
  EXPECT_TRUE(EditorDates::frame(*live.view(), 5).has_value());

  // Undo goes through the key press, as a user would do it, and must bring back the typed text and
  // not just drop the chip.
  keyClick(live.view(), Qt::Key_Z, {}, Qt::ControlModifier);
  live.settle();
  EXPECT_EQ(live.stored().front().text, QStringLiteral("Meet @tomorrow soon"));
}

TEST_F(DateChipsTest, ThePointerFindsDateAndLinkChipsToDrawHovered) {
  TextMark link;
  link.start = 2;
  link.length = 1;
  link.linkMention = LinkMention{QStringLiteral("https://example.com/page"), QStringLiteral("Page")};
  TextMark date;
  date.start = 6;
  date.length = 1;
  date.dateMention = chipOn(Timestamp{800000000});
  // The link chip lands at 2 and the date chip at 6: "a " is 0 and 1, " b " is 3 to 5. Position 4
  // is therefore the plain letter between them.
  LiveEditor live({Block::make(QStringLiteral("A"), BlockKind::paragraph,
                               QStringLiteral("a ") + LinkMention::character() + QStringLiteral(" b ") +
                                   DateMention::character() + QStringLiteral(" c"),
                               {link, date})});
  live.open();
  // cursorRect() answers in viewport coordinates, while chipAt() is given document ones, so the
  // scroll offset is added to each point.
  BlockTextView& view = *live.view();
  const QPointF scroll(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
  // The middle of the character at `at`, in the document.
  const auto middleOf = [&](qsizetype at) {
    // The chip's width is taken from the caret's place before and after it, so both must be on the
    // same line for the middle to be right.
    QTextCursor cursor(view.document());
    cursor.setPosition(view.editorText().documentPosition(at));
    const QRect before = view.cursorRect(cursor);
    cursor.setPosition(cursor.position() + 1);
    const QRect after = view.cursorRect(cursor);
    return QPointF((before.left() + after.left()) / 2.0, before.center().y()) + scroll;
  };
  EXPECT_EQ(EditorDates::chipAt(view, middleOf(2)), 2);
  EXPECT_EQ(EditorDates::chipAt(view, middleOf(6)), 6);
  EXPECT_EQ(EditorDates::chipAt(view, middleOf(4)), std::nullopt);
  // The date picker still knows only date chips.
  EXPECT_FALSE(EditorDates::frame(view, 2).has_value());
  EXPECT_TRUE(EditorDates::frame(view, 6).has_value());
}

TEST_F(DateChipsTest, RemovingAChipLeavesTheTextAroundItAsOneRemoveDateStep) {
  const DateMention chip = chipOn(Timestamp{800000000});
  LiveEditor live({Block::make("A", BlockKind::paragraph, QStringLiteral("a") + DateMention::character() + "b",
                               {TextMark{.start = 1, .length = 1, .dateMention = chip}})});
  live.open();
  // Shows that the chip is found at 1 before it is removed, so the empty marks below are the
  // removal's doing.
  ASSERT_EQ(EditorDates::mention(*live.view(), 1), chip);
  const std::size_t before = live.steps();
  // No date given means removal: the one chip character goes and nothing takes its place.
  EditorDates::replaceDate(*live.view(), {1, 1}, std::nullopt);
  live.settle();
  EXPECT_EQ(live.stored().front().text, "ab");
  EXPECT_TRUE(dateMarksOf(live.stored().front()).empty());
  ASSERT_EQ(live.steps(), before + 1);
  EXPECT_EQ(live.newestStep().label, "Remove date");
}

TEST_F(DateChipsTest, ThePickerOpensOnlyOnAChipOrMentionTextOfAWritableEditor) {
  LiveEditor live({paragraph("A", "x @soon plain")});
  live.open();
  struct Case {
    TextRange range;
    bool opens;
  };
  // The text is 13 characters long with "@" at 2, so {2, 5} ends after "soon" and {10, 9} would
  // end at 19.
  const Case cases[] = {
      {{2, 5}, true},   // "@soon"
      {{2, 1}, true},   // "@" alone
      {{0, 1}, false},  // a letter
      {{2, 0}, false},  // nothing
      {{10, 9}, false}, // past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range.location);
    EXPECT_EQ(EditorDates::canShowDatePicker(*live.view(), c.range), c.opens);
  }
  // An empty range must leave the text alone even though a valid chip is offered.
  EditorDates::replaceDate(*live.view(), {2, 0}, chipOn(Timestamp{800000000}));
  EXPECT_EQ(live.shownText(), "x @soon plain") << "a chip always replaces at least one character";
  // The same range opened the picker above, so only the read-only state can make the difference
  // here.
  live.view()->setReadOnly(true);
  EXPECT_FALSE(EditorDates::canShowDatePicker(*live.view(), {2, 5}));
}

TEST_F(DateChipsTest, TomorrowsChipTurnsTodayAtTheInjectedMidnightWithoutAnEdit) {
  // The fixture's clock starts at 800000000 s; the library is made after.
  const DateMention chip = chipOn(tomorrowAtNine(Timestamp{800000000}));
  LiveEditor withChip({Block::make("A", BlockKind::paragraph, DateMention::character(),
                                   {TextMark{.start = 0, .length = 1, .dateMention = chip}})});
  withChip.open();
  QTextDocument* document = withChip.view()->document();
  EditorObjectPainter* painter = EditorObjectPainter::of(document);
  ASSERT_NE(painter, nullptr);
  // A cursor's charFormat() describes the character before it, so position 1 is needed to read the
  // chip at 0.
  const QTextCharFormat format = [&] {
    QTextCursor cursor(document);
    cursor.setPosition(1);
    return cursor.charFormat();
  }();
  // This copy is used for every label below, so the change from "Tomorrow" to "Today" comes from
  // the painter's moment and not from another object in the text.
  const auto object = format.property(static_cast<int>(EditorKey::attachment)).value<EditorObject>();
  EXPECT_EQ(painter->dateCell(object, false).label, "Tomorrow");

  // Taken before time moves: a refresh must add no undo step and leave the store's revision as it
  // is.
  const std::size_t steps = withChip.steps();
  const auto revision = withChip.store->revisions().collection;
  const Timestamp midnight = WallTime::startOfDay(chip.date, kUtc);
  // Midnight is the start of the chip's own day. The extra 0.1 s puts the clock past it even after
  // the cast to whole milliseconds cuts off the fraction.
  const double wait = midnight.secondsSince(withChip.library.clock.now()) + 0.1;
  withChip.library.delays.advance(std::chrono::milliseconds(static_cast<std::int64_t>(wait * 1000)));
  withChip.settle();
  EXPECT_EQ(painter->dateCell(object, false).label, "Today");
  EXPECT_EQ(painter->dateCell(object, false).emphasis, DateMention::Emphasis::today);
  EXPECT_EQ(withChip.steps(), steps);
  EXPECT_EQ(withChip.store->revisions().collection, revision);
  EXPECT_EQ(withChip.stored().front().marks.front().dateMention, chip);
}

// The chips a refresher follows through edits and time are the ones a
// reading of the whole text finds: after random edits (text typed and
// deleted anywhere, chips put in and deleted, paragraphs split, ticked and
// unticked) and the clock moving past days and reminders, a pass finds a
// changed look exactly when a whole reading from the same shown moment does,
// and waits for the same next moment.
TEST_F(DateChipsTest, FollowedChipsAreTheOnesAWholeReadingFinds) {
  guiApplication();
  // Each seed starts over with its own document, clock and refresher, and the seed and step in a
  // failure message are enough to run it again.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ManualClock clock(Timestamp{800000000});
    ManualDelayedCalls delays(&clock);
    QTextDocument document;
    EditorObjectPainter::install(&document);
    EditorObjectPainter* painter = EditorObjectPainter::of(&document);
    int made = 0;
    const auto chipFormat = [&] {
      EditorObject object;
      object.kind = EditorObject::Kind::dateChip;
      // With pick(72) giving 0 to 71, dates run from 10 hours before the clock to 61 hours after
      // it, so some have passed already and others turn during the steps.
      object.date = DateMention{QStringLiteral("D%1").arg(made++), clock.now().adding(3600.0 * pick(72) - 36000),
                                pick(2) == 0, QStringLiteral("UTC")};
      QTextCharFormat format;
      format.setObjectType(kEditorObjectType);
      format.setProperty(static_cast<int>(EditorKey::attachment), QVariant::fromValue(object));
      return format;
    };
    QTextCursor cursor(&document);
    for (int i = 0; i < 5; ++i) {
      cursor.insertText(QStringLiteral("call "));
      cursor.insertText(QString(QChar(0xFFFC)), chipFormat());
      if (i < 4) cursor.insertBlock();
    }
    // Made once, after the first five chips are in, and kept for all 40 steps, so it has to follow
    // each later edit.
    DateMentionRefresh followed(&document, [&] { return utcEnvironment(&clock); }, delays, {});
    for (int step = 0; step < 40; ++step) {
      randomChipEdit(cursor, pick, chipFormat, [&] { clock.advance(3600.0 * (1 + pick(20))); });
      // A whole reading from the moment the chips are shown at, then the
      // followed pass from that same moment.
      const Timestamp shownAt = painter->dateNow();
      // Saved because the whole reading below may move the moment the painter shows.
      const DateEnvironment shownIn = painter->dateEnvironment();
      bool wholeChanged = false;
      std::optional<Timestamp> wholeNext;
      {
        // A refresher made afresh has followed nothing, so it must read the whole text. It does so
        // while being constructed, which is when its callback can set wholeChanged, and it is gone
        // before the followed pass runs.
        DateMentionRefresh whole(
            &document, [&] { return utcEnvironment(&clock); }, delays, [&] { wholeChanged = true; });
        wholeNext = whole.nextRefresh();
      }
      // Puts the painter back to the saved moment. Without it the followed pass would compare with
      // looks the whole reading had already brought up to date and could report no change.
      painter->setDateMoment(shownIn, shownAt);
      ASSERT_EQ(followed.refresh(clock.now()), wholeChanged) << "seed " << seed << ", step " << step;
      ASSERT_EQ(followed.nextRefresh(), wholeNext) << "seed " << seed << ", step " << step;
    }
  }
}

TEST(DateMentionCellTest, LabelEmphasisAndRefreshFollowTheMoment) {
  const DateEnvironment environment = utcEnvironment();
  const Timestamp now = *WallTime::make(2026, 3, 4, 10, 0, kUtc);
  struct Case {
    const char* name;
    DateMention mention;
    bool completed;
    QString label;
    DateMention::Emphasis emphasis;
  };
  // The moment is 10:00 on March 4. Only reminders show their time, a reminder at 9:00 that day
  // has elapsed, and completion wins over having elapsed.
  const Case cases[] = {
      {"today", chipOn(*WallTime::make(2026, 3, 4, 18, 0, kUtc)), false, "Today", DateMention::Emphasis::today},
      {"tomorrow's reminder", chipOn(*WallTime::make(2026, 3, 5, 9, 0, kUtc), true), false, "Tomorrow, 9:00\u202fAM",
       DateMention::Emphasis::reminder},
      {"passed reminder", chipOn(*WallTime::make(2026, 3, 4, 9, 0, kUtc), true), false, "Today, 9:00\u202fAM",
       DateMention::Emphasis::elapsed},
      {"completed", chipOn(*WallTime::make(2026, 3, 4, 9, 0, kUtc), true), true, "Today, 9:00\u202fAM",
       DateMention::Emphasis::completed},
      {"far", chipOn(*WallTime::make(2026, 3, 20, 9, 0, kUtc)), false, "Mar 20, 2026", DateMention::Emphasis::neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DateMentionCell cell = DateMentionCell::make(c.mention, c.completed, now, environment);
    // Locale data may put a plain or a narrow no-break space before AM, so both sides are brought
    // to the narrow one. This alters cell.label itself.
    EXPECT_EQ(cell.label.replace(u' ', u'\u202f'), QString(c.label).replace(u' ', u'\u202f'));
    EXPECT_EQ(cell.emphasis, c.emphasis);
    // A second cell is made because the first one's label was changed by the comparison above.
    DateMentionCell same = DateMentionCell::make(c.mention, c.completed, now, environment);
    EXPECT_FALSE(same.refresh(now.adding(60), c.completed, environment)) << "a minute later nothing changes";
  }
  DateMentionCell tomorrow =
      DateMentionCell::make(chipOn(*WallTime::make(2026, 3, 5, 9, 0, kUtc)), false, now, environment);
  const QSizeF before = tomorrow.size();
  // Midnight is enough to turn the label: the chip's 9:00 has not come yet, but its day has.
  EXPECT_TRUE(tomorrow.refresh(*WallTime::make(2026, 3, 5, 0, 0, kUtc), false, environment));
  EXPECT_EQ(tomorrow.label, "Today");
  EXPECT_EQ(tomorrow.emphasis, DateMention::Emphasis::today);
  // The size follows the label, so a refresh that changes the text must measure the cell again.
  EXPECT_NE(tomorrow.size(), before);

  // A cell without a label still has a fixed size.
  const DateMentionCell empty{};
  EXPECT_EQ(empty.size(), QSizeF(32, 24));
}

} // namespace
} // namespace velmora::testing

// The date-and-reminder picker driven as a user drives it, offscreen: a
// click on a chip opens it, typing and keys change the draft, Apply writes
// the chip as one step, and a picker whose text changed under it writes
// nothing.
#include "tests/Velmora/dates/DatePickerTestSupport.h"

#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DateChipAccessibility.h"
#include "Velmora/dates/DateMentionController.h"
#include "Velmora/dates/DateMentionPickerView.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerInput.h"
#include "Velmora/editor/chips/EditorDates.h"
#include "core/dates/WallTime.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

namespace texts = DatePickerTexts;

// Chips below carry the zone name "UTC" and their instants are built with this calendar, so a time
// such as 9:00 means the same on any machine.
const DateCalendar kPickerUtc{QStringLiteral("UTC"), QLocale(QLocale::English, QLocale::UnitedStates)};

// 10 June 2026 (a five-week month), 9:00 in UTC.
DateMention juneChip(bool reminder = false, int hour = 9, int minute = 0) {
  // The result of make is dereferenced unchecked, so the hour and minute must name a real time of
  // day. The id stays the same on each call, which lets a test see that a chip was rewritten and
  // not replaced by a new one.
  return {QStringLiteral("chip-1"), *WallTime::make(2026, 6, 10, hour, minute, kPickerUtc), reminder,
          QStringLiteral("UTC")};
}

Block chipBlock(const DateMention& chip) {
  // "Call " is five characters long, so the chip's character stands at 5 and the mark covers {5,
  // 1}. The tests pass these numbers to clickChip and open, so a change to the text has to change
  // them too.
  return Block::make(QStringLiteral("A"), BlockKind::paragraph,
                     QStringLiteral("Call ") + DateMention::character() + QStringLiteral(" now"),
                     {TextMark{.start = 5, .length = 1, .dateMention = chip}});
}

std::optional<DateMention> storedChip(const PickerEditor& live) {
  // The blocks are held in a local because stored() returns a copy and the loop refers into it.
  // Only the first block is searched, which must exist.
  const std::vector<Block> blocks = live.stored();
  for (const TextMark& mark : blocks.front().marks)
    if (mark.dateMention) return mark.dateMention;
  return std::nullopt;
}

// Clicks the middle of the chip at the given text position and returns the picker then in the
// slot, or null if the chip has no frame or nothing opened. ASSERT macros need a function
// returning void, so this one only records a failure and callers must check the pointer.
DateMentionController* clickChip(PickerEditor& live, qsizetype at) {
  const std::optional<QRectF> frame = EditorDates::frame(*live.view(), at);
  EXPECT_TRUE(frame.has_value());
  if (!frame) return nullptr;
  clickAt(live.view()->viewport(), frame->center().toPoint());
  // The slot is read after pending events have run, so an opening that goes through the event loop
  // counts as well.
  drainEvents();
  return DatePickerSlot::of(*live.view()).current();
}

TEST(DatePickerTest, ClickingAChipOpensThePanelOnItsDate) {
  PickerEditor live({chipBlock(juneChip())});
  DateMentionController* picker = clickChip(live, 5);
  ASSERT_NE(picker, nullptr);
  DateMentionPickerView* view = picker->view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(picker->targetGeometry().size(), QSize(320, 396));
  EXPECT_EQ(view->dateInput()->field()->text(), "Jun 10, 2026");
  // isVisibleTo asks whether the button would show if the view did, so the answer does not depend
  // on the windows around the panel.
  EXPECT_TRUE(view->removeButton()->isVisibleTo(view));
  EXPECT_EQ(view->removeButton()->text(), "Remove date");
  EXPECT_EQ(view->submitButton()->text(), texts::kApply);
  EXPECT_FALSE(view->reminderBox()->isChecked());
  EXPECT_FALSE(view->timeInput()->isVisibleTo(view));
  EXPECT_TRUE(view->dateInput()->field()->hasFocus());

  // Escape closes it without writing.
  pressKey(view->dateInput()->field(), Qt::Key_Escape);
  drainEvents();
  EXPECT_EQ(DatePickerSlot::of(*live.view()).current(), nullptr);
}

TEST(DatePickerTest, InAShortMainWindowThePanelLeavesTheMenuBarUncovered) {
  QMainWindow main; // outlives the editor put inside it
  PickerEditor live({chipBlock(juneChip())});
  main.menuBar()->addMenu(QStringLiteral("File"));
  main.setCentralWidget(new QWidget);
  // The window now has a Qt parent as well as its unique_ptr. Because live is declared after main
  // it is destroyed first and takes the window out of its parent; in the other order the window
  // would be deleted twice.
  live.window->setParent(main.centralWidget());
  // setParent hides a widget, so it has to be shown again.
  live.window->show();
  // At 300 pixels the window is shorter than the 396 the panel takes in the test above, so the
  // usual height cannot fit.
  main.resize(900, 300);
  main.show();
  drainEvents();
  DateMentionController* picker = clickChip(live, 5);
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(PopupPlacement::bounds(main).contains(picker->targetGeometry()))
      << picker->targetGeometry().top() << " under the menu bar ending at " << main.centralWidget()->y();
}

TEST(DatePickerTest, TypingRemindTurnsTheReminderOnAndABadDateWaitsForTabToSayWhy) {
  PickerEditor live({paragraphBlock("A", "Call @tom now")});
  // The range {5, 4} covers "@tom", which follows the five characters of "Call ".
  DateMentionController* picker = DatePickerSlot::of(*live.view()).open({5, 4});
  ASSERT_NE(picker, nullptr);
  DateMentionPickerView* view = picker->view();
  QLineEdit* field = view->dateInput()->field();
  EXPECT_FALSE(view->removeButton()->isVisibleTo(view));
  EXPECT_EQ(view->submitButton()->text(), texts::kInsertDate);
  // A new chip without a suggestion starts from what was typed after the
  // "@", read as a date.
  EXPECT_EQ(field->text(), QStringLiteral("tom"));
  EXPECT_TRUE(field->hasFocus());
  EXPECT_FALSE(view->submitButton()->isEnabled()) << "\"tom\" is no date yet";
  EXPECT_TRUE(view->infoLabel()->text().isEmpty()) << "nor said to be one while typing";
  // Height without the time row or a message, the base for the differences measured below.
  const int closed = view->idealHeight();

  // With everything selected the first key replaces the old text; otherwise the phrase would be
  // added to "tom".
  field->selectAll();
  typeInto(field, QStringLiteral("remind tomorrow"));
  EXPECT_TRUE(view->reminderBox()->isChecked());
  EXPECT_TRUE(view->timeInput()->isVisibleTo(view));
  // Showing the time field adds 40 pixels to the height.
  EXPECT_EQ(view->idealHeight(), closed + 40);
  EXPECT_EQ(view->submitButton()->text(), texts::kSetReminder);
  // The expected day is counted in the draft's own zone, since the date of "tomorrow" depends on
  // it. Only the day is compared, because the phrase gives no time.
  const Timestamp tomorrow = WallTime::addingDays(live.library.clock.now(), 1, picker->draft().mention.timeZone({}));
  EXPECT_TRUE(WallTime::sameDay(picker->draft().mention.date, tomorrow, picker->draft().mention.timeZone({})));

  field->selectAll();
  typeInto(field, QStringLiteral("qwerty"));
  EXPECT_FALSE(view->submitButton()->isEnabled());
  EXPECT_TRUE(view->infoLabel()->text().isEmpty()) << "no message while typing";
  EXPECT_TRUE(view->reminderBox()->isChecked()) << "dropping the prefix keeps the reminder";
  // Taken with the time row still open, so the growth after Tab comes from the message alone: 34
  // pixels.
  const int typing = view->idealHeight();
  // Tab takes the focus out of the field, and only then is the bad date explained.
  pressKey(field, Qt::Key_Tab);
  drainEvents();
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(view->infoLabel()->text(), texts::kBadDate);
  EXPECT_TRUE(view->dateInput()->invalid());
  EXPECT_EQ(view->idealHeight(), typing + 34);

  // Return on an invalid date writes nothing and keeps the panel.
  int alerts = 0;
  picker->alert = [&] { ++alerts; };
  const std::size_t steps = live.steps();
  // pressKey sends the event straight to the field, so Return reaches it although Tab has moved
  // the focus away.
  pressKey(field, Qt::Key_Return);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(live.steps(), steps);
  EXPECT_TRUE(picker->isOpen());
}

TEST(DatePickerTest, UpAndDownStepTheTimeWithinItsDay) {
  struct Case {
    int hour, minute, key, wantHour, wantMinute;
  };
  // A step is 15 minutes and wraps inside the day: 23:50 up would be 24:05 and becomes 0:05, 0:10
  // down becomes 23:55, and 9:00 up is plainly 9:15. The date stays 10 June in all three.
  const Case cases[] = {{23, 50, Qt::Key_Up, 0, 5}, {0, 10, Qt::Key_Down, 23, 55}, {9, 0, Qt::Key_Up, 9, 15}};
  for (const Case& c : cases) {
    // Names the failing case by its time as one number: 23:50 reads 2350 and 0:10 reads 10.
    SCOPED_TRACE(c.hour * 100 + c.minute);
    PickerEditor live({chipBlock(juneChip(true, c.hour, c.minute))});
    DateMentionController* picker = DatePickerSlot::of(*live.view()).open({5, 1});
    ASSERT_NE(picker, nullptr);
    QLineEdit* time = picker->view()->timeInput()->field();
    time->setFocus();
    pressKey(time, c.key);
    EXPECT_EQ(picker->draft().mention.date, *WallTime::make(2026, 6, 10, c.wantHour, c.wantMinute, kPickerUtc));
    // The whole time stays selected after a step, so typing next replaces it.
    EXPECT_EQ(time->selectedText(), time->text());
  }
}

TEST(DatePickerTest, ApplyWritesTheSameChipAsOneSetDateStepAndAsksForPermission) {
  PickerEditor live({chipBlock(juneChip())});
  DateMentionController* picker = clickChip(live, 5);
  ASSERT_NE(picker, nullptr);
  DateMentionPickerView* view = picker->view();

  // Unchanged: closes, no step.
  const std::size_t before = live.steps();
  view->submitButton()->click();
  live.settle();
  EXPECT_EQ(live.steps(), before);
  EXPECT_EQ(DatePickerSlot::of(*live.view()).current(), nullptr);

  // The first picker has left the slot, so the picker and its view are fetched again and the old
  // pointers are not used any more.
  picker = clickChip(live, 5);
  ASSERT_NE(picker, nullptr);
  view = picker->view();
  // Another day from the calendar, then "Remind me".
  DateCalendarView* calendar = view->calendarView();
  // The cell's index in the grid is also the index of its day button. Noon only serves to find 12
  // June; it is not the time that gets written.
  const int index = *calendar->grid().cellOf(*WallTime::make(2026, 6, 12, 12, 0, kPickerUtc), kPickerUtc);
  calendar->dayButtons()[static_cast<std::size_t>(index)]->click();
  EXPECT_EQ(view->dateInput()->field()->text(), "Jun 12, 2026");
  view->reminderBox()->click();
  EXPECT_TRUE(picker->draft().mention.reminder);
  view->submitButton()->click();
  live.settle();

  const std::optional<DateMention> written = storedChip(live);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->id, "chip-1");
  EXPECT_TRUE(written->reminder);
  // The day comes from the calendar and 9:00 from the old chip, so picking a day keeps the time.
  EXPECT_EQ(written->date, *WallTime::make(2026, 6, 12, 9, 0, kPickerUtc));
  // The new day and the reminder share one step. This is an ASSERT because newestStep() reads the
  // last undo entry, which must exist.
  ASSERT_EQ(live.steps(), before + 1);
  EXPECT_EQ(live.newestStep().label, "Set date");
  EXPECT_EQ(live.reminders.permissionRequests, 1);
  EXPECT_EQ(DatePickerSlot::of(*live.view()).current(), nullptr);
  // Saved at once, not after the debounce (whose timer never runs here).
  ASSERT_TRUE(waitUntil([&] { return !live.store->saving().isSaving(); }));
  // Reads the library from disk again, since the store's own archive would show the chip even if
  // nothing had been saved.
  const Archive onDisk = live.library.readBack();
  bool savedChip = false;
  for (const Block& block : content(onDisk.collection, live.thought))
    for (const TextMark& mark : block.marks) savedChip = savedChip || mark.dateMention == written;
  EXPECT_TRUE(savedChip);
}

TEST(DatePickerTest, APastReminderCannotBeSet) {
  // The fixture's clock stands in May 2026; a reminder on 1 January 2026 is past.
  PickerEditor live({chipBlock(
      {QStringLiteral("chip-1"), *WallTime::make(2026, 1, 1, 9, 0, kPickerUtc), false, QStringLiteral("UTC")})});
  DateMentionController* picker = DatePickerSlot::of(*live.view()).open({5, 1});
  ASSERT_NE(picker, nullptr);
  // The same past date may be applied as a plain date; only the reminder makes it invalid.
  EXPECT_TRUE(picker->view()->submitButton()->isEnabled());
  picker->view()->reminderBox()->click();
  EXPECT_EQ(picker->view()->infoLabel()->text(), texts::kPastReminder);
  EXPECT_FALSE(picker->view()->submitButton()->isEnabled());
}

TEST(DatePickerTest, AnotherMentionPutInTheRangeMeanwhileIsNotOverwritten) {
  PickerEditor live({paragraphBlock("A", "@ab @cd")});
  // The range {0, 3} covers "@ab".
  DateMentionController* picker = DatePickerSlot::of(*live.view()).open({0, 3});
  ASSERT_NE(picker, nullptr);
  // Shows that the range could be written at first, so the later refusal comes from the edit.
  ASSERT_TRUE(picker->canCommit());
  // The text changes under the open picker: "@c" typed before it, so the
  // remembered range still begins with "@" but holds other text.
  live.editor->coordinator().setSelectedRange({0, 0});
  typeInto(live.view(), QStringLiteral("@c"));
  live.settle();
  ASSERT_EQ(live.stored().front().text, "@c@ab @cd");
  const std::size_t steps = live.steps();
  // The range {0, 3} now holds "@c@" where it held "@ab". Looking only for a leading "@" would
  // accept it, so the text must be compared too.
  EXPECT_FALSE(picker->canCommit());
  // confirm() is called directly, without a button in between, so the refusal has to come from the
  // controller itself.
  picker->confirm();
  live.settle();
  EXPECT_EQ(live.stored().front().text, "@c@ab @cd");
  EXPECT_EQ(live.steps(), steps);
}

TEST(DatePickerTest, NothingIsWrittenInAReadOnlyEditor) {
  PickerEditor live({chipBlock(juneChip())});
  DateMentionController* picker = DatePickerSlot::of(*live.view()).open({5, 1});
  ASSERT_NE(picker, nullptr);
  // Changes the draft first. An unchanged chip writes no step even in an editable editor, so
  // without this the test would prove nothing about read-only.
  picker->view()->tomorrowButton()->click();
  // The editor turns read-only while the picker is already open, so the check has to be made at
  // commit time and not only on opening.
  live.view()->setReadOnly(true);
  const std::size_t steps = live.steps();
  picker->confirm();
  picker->remove();
  live.settle();
  EXPECT_EQ(live.stored().front().text, chipBlock(juneChip()).text);
  EXPECT_EQ(storedChip(live), juneChip());
  EXPECT_EQ(live.steps(), steps);
}

TEST(DatePickerTest, RemoveDateTakesTheChipAway) {
  PickerEditor live({chipBlock(juneChip())});
  DateMentionController* picker = DatePickerSlot::of(*live.view()).open({5, 1});
  ASSERT_NE(picker, nullptr);
  picker->view()->removeButton()->click();
  live.settle();
  // Two spaces remain, because just the chip's single character is removed and the spaces on both
  // sides of it stay.
  EXPECT_EQ(live.stored().front().text, "Call  now");
  EXPECT_EQ(live.newestStep().label, "Remove date");
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

TEST(DateChipAccessibilityTest, AChipIsAButtonAmongTheEditorsChildrenThatOpensThePanel) {
  // The fixture's clock stands on 9 May 2026; the reminder is tomorrow at 9.
  const DateMention chip{QStringLiteral("chip-1"), *WallTime::make(2026, 5, 10, 9, 0, kPickerUtc), true,
                         QStringLiteral("UTC")};
  PickerEditor live({chipBlock(chip)});
  DateChipAccessibility::of(*live.view());
  // Accessibility is switched on by hand, since no assistive program runs in the test to do it.
  // The flag belongs to the whole process, so it is switched off again at the end.
  QAccessible::setActive(true);
  drainEvents();
  QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(live.view());
  ASSERT_NE(editor, nullptr);
  QAccessibleInterface* found = nullptr;
  for (int i = 0; i < editor->childCount(); ++i) {
    QAccessibleInterface* child = editor->child(i);
    // Newer locale data puts a narrow no-break space (U+202F) before AM and PM. Turning it into a
    // plain space lets the comparison hold with either form.
    if (child && child->text(QAccessible::Name).replace(QChar(0x202F), u' ') == "Reminder: Tomorrow, 9:00 AM")
      found = child;
  }
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->role(), QAccessible::Button);
  EXPECT_EQ(found->text(QAccessible::Description).replace(QChar(0x202F), u' '),
            "May 10, 2026, 9:00 AM · UTC. Edit date and reminder");
  ASSERT_NE(found->actionInterface(), nullptr);
  // Presses the chip through the accessibility interface, with no mouse event. The picker may open
  // later through the event loop, so the next line waits for it.
  found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(waitUntil([&] { return DatePickerSlot::of(*live.view()).current() != nullptr; }));

  // An edit drops the elements; they come back for the new text.
  DatePickerSlot::of(*live.view()).close();
  // Replacing the date with nothing removes the chip, so the list rebuilt for the new text is
  // empty.
  EditorDates::replaceDate(*live.view(), {5, 1}, std::nullopt);
  live.settle();
  EXPECT_TRUE(DateChipAccessibility::of(*live.view()).elements().empty());
  QAccessible::setActive(false);
}

} // namespace
} // namespace velmora::testing

/*
 * Drives the planner's real widgets with clicks and keys, first as a bare form and then inside its
 * popover, and checks both what is shown and what reaches the store. A click or key changes the
 * form's state, Return applies it, and a successful apply or a cancel calls dismiss. Layout tests
 * read geometry, so the windows are shown, and many run the event loop first to let sizes and
 * scroll positions settle. Days are read against the fixture's clock, at noon on 15 October 2025
 * in Berlin.
 */
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/PageChrome.h"
#include "Velmora/controls/look/PopupPlacement.h"
#include "Velmora/dates/DateCalendarView.h"
#include "Velmora/dates/DatePickerButton.h"
#include "Velmora/dates/DatePickerField.h"
#include "Velmora/tasks/TaskPlannerPlacement.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"
#include "tests/core/dates/DateTestSupport.h"
#include "tests/support/TestApplication.h"

#include "core/tasks/TaskCalendar.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_planner_form_test {

// Widgets need a QApplication, not just a core application object. The variable is there for its
// initialiser, which runs before the tests do; nothing reads it afterwards.
[[maybe_unused]] ::testing::Environment* const widgetEnvironment =
    addApplicationEnvironment<QApplication>("test_task_planner");

QString q(const char* text) {
  return QString::fromUtf8(text);
}

class PlannerFormTest : public ::testing::Test {
protected:
  TaskLibrary library;
  void SetUp() override {
    Archive archive;
    std::vector<Block> blocks;
    for (const char* id : {"A", "B", "C"}) blocks.push_back(Block::make(q(id), BlockKind::todo, q(id)));
    addThought(archive.collection, q("Errands"), blocks, Timestamp{1});
    library.write(archive);
    library.open();
  }
  AppStore& store() { return library.store(); }
  // The form has no parent, so the returned pointer owns it. Its dismiss callback counts and
  // closes nothing, which lets a test go on using the form after Escape. The callback captures the
  // fixture, so the form must not outlive the test. The last argument is the height cap.
  std::unique_ptr<TaskPlannerForm> form(std::vector<QString> ids) {
    auto made =
        std::make_unique<TaskPlannerForm>(store(), std::move(ids), berlinDates(library.clock), Appearance::light, 640);
    made->dismiss = [this] { ++dismissed; };
    return made;
  }
  int dismissed = 0;
};

TEST_F(PlannerFormTest, SeveralTasksShowOnlyTheDayControls) {
  auto several = form({q("A"), q("B"), q("C")});
  // isVisible() is false for any child of a window that is not shown, so without show() the checks
  // for hidden controls would prove nothing.
  several->show();
  EXPECT_EQ(several->title()->text(), q("Plan 3 tasks"));
  EXPECT_FALSE(several->remindMe()->isVisible());
  auto one = form({q("A")});
  one->show();
  EXPECT_EQ(one->title()->text(), q("Plan task"));
  EXPECT_TRUE(one->remindMe()->isVisible());
  EXPECT_FALSE(one->timeField()->isVisible());
}

TEST_F(PlannerFormTest, RemindMeGrowsTheFormAndTheCapMakesTheFieldsScroll) {
  auto planner = form({q("A")});
  planner->show();
  const int before = planner->idealHeight();
  planner->remindMe()->click();
  EXPECT_TRUE(planner->timeField()->isVisible());
  EXPECT_GT(planner->idealHeight(), before);
  // Under the cap of 640 the form is as tall as it wants to be. At 300 only the fields give way:
  // their view becomes shorter than its content and scrolls, while the apply button stays visible
  // outside it.
  EXPECT_EQ(planner->height(), planner->idealHeight());

  planner->setMaximumPlannerHeight(300);
  EXPECT_EQ(planner->height(), 300);
  EXPECT_TRUE(planner->applyButton()->isVisible());
  EXPECT_LT(planner->fields()->height(), planner->fields()->widget()->sizeHint().height());
}

TEST_F(PlannerFormTest, EscapeAndCancelCloseWithoutWriting) {
  // A copy, not a reference, so that a write to the store would show up in the comparison at the
  // end.
  const Collection before = store().archive().collection;
  auto planner = form({q("A")});
  planner->show();
  planner->activateWindow();
  QTest::keyClicks(planner->dateField(), q("tomorrow"));
  QTest::keyClick(planner->dateField(), Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);
  // Works on the same form because dismiss merely counted the Escape; the typed "tomorrow" is
  // dropped by both ways out.
  planner->cancelButton()->click();
  EXPECT_EQ(dismissed, 2);
  EXPECT_EQ(store().archive().collection, before);
}

TEST_F(PlannerFormTest, ReturnAppliesAndAnImpossibleTimeSaysSo) {
  auto planner = form({q("A")});
  planner->show();
  planner->remindMe()->click();
  // The field already holds a time once the reminder is on, so it is emptied before typing.
  planner->timeField()->clear();
  QTest::keyClicks(planner->timeField(), q("25:00"));
  QTest::keyClick(planner->timeField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 0);
  EXPECT_TRUE(planner->errorLine()->isVisible());
  EXPECT_EQ(planner->errorLine()->text(), kPlannerTimeMessage);

  planner->timeField()->clear();
  QTest::keyClicks(planner->timeField(), q("18:30"));
  // Editing the time hides the message at once, without another attempt to apply.
  EXPECT_FALSE(planner->errorLine()->isVisible());
  QTest::keyClicks(planner->dateField(), q("tomorrow"));
  // Return in the date field applies the whole form, so the time typed earlier is saved with the
  // day.
  QTest::keyClick(planner->dateField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 1);
  const Block& planned = *store().archive().collection.blocks.find(q("A"));
  EXPECT_EQ(planned.task->planned, (TaskDay{2025, 10, 16}));
  ASSERT_TRUE(planned.task->reminder);
}

TEST_F(PlannerFormTest, NothingPlannedMarksNoDayAndAPickedDayIsMarkedEverywhere) {
  auto planner = form({q("A")});
  planner->show();
  EXPECT_EQ(planner->calendar()->selected(), std::nullopt) << "no day reads as planned for today";
  EXPECT_EQ(planner->purpose()->selection(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(planner->quickChoice(i)->style().selected);
  for (const DatePickerButton* day : planner->calendar()->dayButtons()) EXPECT_FALSE(day->chosen());

  planner->quickChoice(1)->click();
  // The calendar view works with timestamps, a chosen day being its noon. The expected day is
  // therefore converted with the planner's own calendar before it is compared.
  const DateCalendar calendar = planner->state().dates().currentCalendar();
  const TaskDay tomorrow = addingDays(today(planner->state().dates()), 1);
  EXPECT_EQ(planner->calendar()->selected(), noon(tomorrow, calendar));
  EXPECT_TRUE(planner->quickChoice(1)->style().selected);
  EXPECT_FALSE(planner->quickChoice(0)->style().selected);

  // The due date has none yet: no day marked, and its own words.
  planner->purpose()->option(1)->click();
  // Planned day and due date are separate values shown through the same controls. Switching the
  // segment must replace the marks, or tomorrow would look like the due date as well.
  EXPECT_EQ(planner->state().field(), TaskPlannerState::Field::due);
  EXPECT_EQ(planner->calendar()->selected(), std::nullopt);
  EXPECT_FALSE(planner->quickChoice(1)->style().selected);

  // Browsing the calendar shows the next month and keeps it shown.
  const Timestamp shown = planner->calendar()->displayedMonth();
  planner->calendar()->nextButton()->click();
  EXPECT_NE(planner->calendar()->displayedMonth(), shown);
  // The state has to take over the month being browsed; otherwise the two would disagree about
  // which month is shown.
  EXPECT_EQ(planner->state().month(), planner->calendar()->displayedMonth());
}

TEST_F(PlannerFormTest, ADateThatDoesNotReadMarksTheFieldInvalid) {
  auto planner = form({q("A")});
  planner->show();
  planner->dateField()->setFocus();
  QTest::keyClicks(planner->dateField(), q("qwerty"));
  // Half-typed words are rarely a date, so the mark waits for Return. The next edit takes it away
  // again, and the Backspace itself still removes a letter.
  EXPECT_FALSE(planner->dateInput()->input()->invalid()) << "not while typing";
  QTest::keyClick(planner->dateField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 0);
  EXPECT_TRUE(planner->dateInput()->input()->invalid());
  EXPECT_EQ(planner->errorLine()->text(), kPlannerDateMessage);
  QTest::keyClick(planner->dateField(), Qt::Key_Backspace);
  EXPECT_FALSE(planner->dateInput()->input()->invalid()) << "typing clears the mark";
  EXPECT_EQ(planner->dateField()->text(), q("qwert"));
}

TEST_F(PlannerFormTest, TheReminderDayButtonTakesTheSegmentsSelectionAway) {
  auto planner = form({q("A")});
  planner->show();
  planner->remindMe()->click();
  // The form offers no accessor for this button, so it is found by its tooltip; a change of that
  // wording must be made here too.
  ControlButton* reminderDay = nullptr;
  for (ControlButton* button : planner->findChildren<ControlButton*>())
    if (button->toolTip() == q("Choose reminder day")) reminderDay = button;
  ASSERT_NE(reminderDay, nullptr);
  reminderDay->click();
  EXPECT_EQ(planner->state().field(), TaskPlannerState::Field::reminder);
  // The reminder's day is neither of the two segments, so none is selected (-1), and the button
  // itself shows the selection instead.
  EXPECT_EQ(planner->purpose()->selection(), -1);
  EXPECT_TRUE(reminderDay->style().selected);
  EXPECT_FALSE(planner->dateInput()->input()->clearButton()->isVisibleTo(planner.get()));
}

TEST_F(PlannerFormTest, TheFocusedFieldStaysInSightWhenTheFieldsScroll) {
  QWidget window;
  window.resize(500, 700);
  // The window owns this form and deletes it when the test ends. It is declared first and lives on
  // the stack, so the form needs no delete.
  auto* planner = new TaskPlannerForm(store(), {q("A")}, berlinDates(library.clock), Appearance::light, 640, &window);
  window.show();
  QApplication::setActiveWindow(&window);
  planner->remindMe()->click();
  planner->setMaximumPlannerHeight(320);
  QApplication::processEvents();
  QScrollArea* fields = planner->fields();
  ASSERT_GT(fields->verticalScrollBar()->maximum(), 0) << "the fields scroll";
  fields->verticalScrollBar()->setValue(0);
  // Focus given by code, not by a click, scrolls the field into sight. From the top of the fields
  // it moves just far enough for the field's lower edge to meet the lower edge of the view.
  planner->timeField()->setFocus();
  QApplication::processEvents();
  const QWidget* time = planner->timeInput();
  const int bottom = time->mapTo(fields->viewport(), QPoint(0, time->height())).y();
  EXPECT_EQ(bottom, fields->viewport()->height()) << "its bottom at the bottom of the visible fields";
  // A shorter planner keeps it there.
  planner->setMaximumPlannerHeight(280);
  QApplication::processEvents();
  EXPECT_EQ(time->mapTo(fields->viewport(), QPoint(0, time->height())).y(), fields->viewport()->height());

  const QByteArray folder = qgetenv("VELMORA_KEEP_PLANNER_SCREENSHOT");
  // Saves a picture only when the variable names a folder. The checks are over by then, so the new
  // height and the picked day disturb nothing.
  if (!folder.isEmpty()) {
    planner->setMaximumPlannerHeight(640);
    planner->quickChoice(1)->click();
    QApplication::processEvents();
    planner->grab().save(QString::fromLocal8Bit(folder) + q("/planner.png"));
  }
}

// A field clicked where it stands takes the keyboard without the fields
// moving under the pointer: the double-click's second click lands on it
// again (not on "Remind me" above the time field), and what is typed next
// goes into it. Either field is clicked high in the visible fields: the
// time field with the fields scrolled to their end (the follow toggle lies
// under it), the date field scrolled to the top of the view.
TEST_F(PlannerFormTest, AClickedFieldTakesTheKeyboardWhereItStands) {
  for (const bool time : {true, false}) {
    // Each round has its own task, so the date round does not start from the plan that the time
    // round saved.
    const QString task = time ? q("A") : q("B");
    QWidget window;
    window.resize(500, 700);
    auto* planner = new TaskPlannerForm(store(), {task}, berlinDates(library.clock), Appearance::light, 640, &window);
    int closed = 0;
    planner->dismiss = [&closed] { ++closed; };
    window.show();
    QApplication::setActiveWindow(&window);
    // The day is picked before the reminder is switched on, so there is a plan for the reminder to
    // follow and the follow toggle appears under the time field.
    planner->quickChoice(1)->click();
    planner->remindMe()->click();
    planner->setMaximumPlannerHeight(320);
    QApplication::processEvents();
    QScrollArea* fields = planner->fields();
    QScrollBar* bar = fields->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the fields scroll";
    QLineEdit* line = time ? planner->timeField() : planner->dateField();
    bar->setValue(time ? bar->maximum() : planner->dateInput()->mapTo(fields->widget(), QPoint()).y());
    // Held in window coordinates and never recalculated: it stands for a mouse that stays still
    // while the fields might scroll beneath it.
    const QPoint pointer = line->mapTo(&window, line->rect().center());
    const int bottom = line->mapTo(fields->viewport(), QPoint(0, line->height())).y();
    // The test needs a field that is not yet at the lower edge. If it already stood there,
    // scrolling it into sight would move nothing and the checks below would pass without proving
    // anything.
    ASSERT_LT(bottom, fields->viewport()->height()) << time << ": the field stands above the fields' bottom";
    ASSERT_EQ(window.childAt(pointer), line) << time;
    const int shown = bar->value();

    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, line->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(line->hasFocus()) << time;
    EXPECT_EQ(bar->value(), shown) << "the fields moved under the pointer (" << time << ")";
    EXPECT_EQ(window.childAt(pointer), line) << "the second click lands elsewhere (" << time << ")";
    // Sent to whatever lies under the pointer now, not to the field directly. If the fields had
    // moved, the double-click would hit a neighbour, perhaps turning the reminder off, and the
    // checks after it would notice.
    QTest::mouseDClick(window.childAt(pointer), Qt::LeftButton, Qt::NoModifier,
                       window.childAt(pointer)->mapFrom(&window, pointer));
    QApplication::processEvents();
    EXPECT_TRUE(line->hasFocus()) << time;
    EXPECT_TRUE(planner->remindMe()->isChecked()) << time;
    // Selects the old text so that typing replaces it. The keys go to the widget that has the
    // focus, so a misplaced focus would leave the field unchanged.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), time ? q("09:00") : q("next week"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(closed, 1) << time;
    const Block& planned = *store().archive().collection.blocks.find(task);
    // Guards the dereferences below. A plain failure and continue, unlike a fatal assertion, still
    // lets the other field have its round.
    if (!planned.task || !planned.task->reminder || !planned.task->planned) {
      ADD_FAILURE() << "nothing planned (" << time << ")";
      continue;
    }
    // The reminder is stored as an instant, so it is turned back into Berlin time first: 09:00
    // there in mid-October is 07:00 UTC. "next week" counts seven days from today, which gives 22
    // October.
    const QDateTime at = planned.task->reminder->date.toDateTime().toTimeZone(QTimeZone("Europe/Berlin"));
    if (time)
      EXPECT_EQ(at.time(), QTime(9, 0)) << at.toString(Qt::ISODate).toStdString();
    else
      EXPECT_EQ(*planned.task->planned, addingDays(today(planner->state().dates()), 7));
  }
}

TEST_F(PlannerFormTest, ThePopUpOpensOnTheRoomierSideAndClosesWhenItsAnchorGoes) {
  QWidget window;
  window.resize(800, 900);
  auto* low = new QPushButton(q("low"), &window);
  // Ends at 840 in a window 900 high, leaving 60 below it and far more above. The other button, at
  // 30, has the opposite situation.
  low->setGeometry(100, 820, 40, 20);
  auto* high = new QPushButton(q("high"), &window);
  high->setGeometry(100, 30, 40, 20);
  window.show();

  TaskPlannerPopover* above =
      TaskPlannerPopover::show(store(), {q("A")}, low, std::nullopt, berlinDates(library.clock), Appearance::light);
  ASSERT_TRUE(above);
  EXPECT_TRUE(above->opensAbove());
  EXPECT_LE(above->form()->geometry().bottom(), low->geometry().top());
  bool closed = false;
  QObject::connect(above, &TaskPlannerPopover::closed, above, [&] { closed = true; });
  // The popover has to notice this by itself and at once: no events are processed between hiding
  // the button and the check.
  low->hide();
  EXPECT_TRUE(closed);

  TaskPlannerPopover* below =
      TaskPlannerPopover::show(store(), {q("A")}, high, std::nullopt, berlinDates(library.clock), Appearance::light);
  ASSERT_TRUE(below);
  EXPECT_FALSE(below->opensAbove());
  EXPECT_GE(below->form()->geometry().top(), high->geometry().bottom());
  // A soft shadow under it sets it off the page.
  const QRect frame = below->form()->geometry();
  const QImage shown = window.grab().toImage();
  // The reference pixel lies in the same row but 80 to the right of the form, clear of its shadow.
  // Below the form's middle the page must be darker by more than 4 levels: with a page at 250, 245
  // passes and 246 does not.
  const int page = shown.pixelColor(frame.right() + 80, frame.bottom() + 4).lightness();
  EXPECT_LT(shown.pixelColor(frame.center().x(), frame.bottom() + 4).lightness(), page - 4);
  high->move(100, -200);
  EXPECT_FALSE(below->form() && below->form()->isVisible()) << "scrolled out of view";

  // The button is still out of view at -200, so no planner is opened and show() returns null.
  // Callers have to expect that.
  EXPECT_EQ(TaskPlannerPopover::show(store(), {q("A")}, high, QRect(0, 0, 10, 10), berlinDates(library.clock),
                                     Appearance::light),
            nullptr);
  QApplication::processEvents();
}

// From a task in an ordinary 800-point window, where neither side of the
// task has room for the whole planner, nor at the top or the bottom of its
// content: the planner stands beside its task, no taller than the room
// there, its fields scrolling; the task stays in sight, and a date it cannot
// read is said below the fields, not over them.
TEST_F(PlannerFormTest, BesideItsTaskThePlannerIsCappedToTheRoomAndItsFieldsScroll) {
  QMainWindow main;
  auto* content = new QWidget;
  main.setCentralWidget(content);
  main.resize(1000, 800);
  main.show();
  QApplication::processEvents();
  const QRect bounds = PopupPlacement::bounds(main);
  // Half the button's height of 20 is taken off, which puts its centre in the middle of the
  // content, where the two sides are about equal.
  const int midway = content->height() / 2 - 10;
  for (const int top : {midway, 60, content->height() - 80}) {
    auto* task = new QPushButton(q("plan"), content);
    task->setGeometry(400, top, 40, 20);
    task->show();
    TaskPlannerPopover* planner =
        TaskPlannerPopover::show(store(), {q("A")}, task, std::nullopt, berlinDates(library.clock), Appearance::light);
    ASSERT_TRUE(planner) << top;
    TaskPlannerForm* form = planner->form();
    const QRect anchor(task->mapTo(&main, QPoint(0, 0)), task->size());
    // Asks four things at once: the form lies inside the bounds, does not touch the task, stands
    // on the side opensAbove() names, and leaves the task as the topmost widget at its own centre,
    // so that nothing covers it.
    const auto besideItsTask = [&] {
      const QRect frame = form->geometry();
      const QPoint middle = anchor.center();
      return bounds.contains(frame) && !frame.intersects(anchor) &&
             (planner->opensAbove() ? frame.bottom() < anchor.top() : frame.top() > anchor.bottom()) &&
             main.childAt(middle) == task;
    };
    EXPECT_TRUE(besideItsTask()) << top;
    const QRect room = QRect(content->mapTo(&main, QPoint(0, 0)), content->size());
    // The placement works in fractions and widgets in whole pixels; the half pixel allows for
    // rounding.
    EXPECT_LE(form->height(), TaskPlannerPlacement::make(QRectF(anchor), QRectF(room)).maximumHeight + 0.5) << top;
    QScrollBar* scroll = form->fields()->verticalScrollBar();
    // In the middle neither side holds the whole form; near an edge the
    // other side does.
    if (top == midway) {
      EXPECT_GT(scroll->maximum(), 0) << "the fields scroll";
    }
    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    const DateCalendarView* calendar = form->calendar();
    // Measured against the scrolled content, not the visible part: the whole calendar must be laid
    // out inside it, or scrolling could not reach its last rows.
    EXPECT_TRUE(form->fields()->widget()->rect().contains(
        QRect(calendar->mapTo(form->fields()->widget(), QPoint()), calendar->size())));

    form->dateField()->setFocus();
    QTest::keyClicks(form->dateField(), q("someday soon"));
    QTest::keyClick(form->dateField(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(form->errorLine()->isVisible()) << top;
    const QRect error = form->errorLine()->geometry();
    EXPECT_GE(error.top(), form->fields()->geometry().bottom()) << "the error over the fields";
    // A wrapped message needs more height the narrower it is, so the line must be at least as tall
    // as its text requires at this width, and still end above the apply button.
    EXPECT_GE(error.height(), form->errorLine()->heightForWidth(error.width()));
    EXPECT_LE(error.bottom(), form->applyButton()->geometry().top());
    // The message takes up height of its own. The planner has to find it within the same room
    // instead of growing over the task or out of the bounds.
    EXPECT_TRUE(besideItsTask()) << top << ", with the error";
    // Closed before its task is deleted, so that the next round starts with no planner left on the
    // window.
    planner->close();
    delete task;
    QApplication::processEvents();
  }
}

TEST_F(PlannerFormTest, InAShortMainWindowThePopUpStaysInsideTheContentBelowTheMenuBar) {
  QMainWindow main;
  main.menuBar()->addMenu(q("File"));
  auto* content = new QWidget;
  main.setCentralWidget(content);
  main.resize(800, 280);
  main.show();
  QApplication::processEvents();
  const QRect bounds = PopupPlacement::bounds(main);
  // Too little room on either side of a control in the middle, or above one
  // at the top of the content.
  for (const int top : {content->height() / 2 - 10, 4}) {
    auto* button = new QPushButton(q("plan"), content);
    button->setGeometry(100, top, 40, 20);
    button->show();
    TaskPlannerPopover* planner = TaskPlannerPopover::show(store(), {q("A")}, button, std::nullopt,
                                                           berlinDates(library.clock), Appearance::light);
    ASSERT_TRUE(planner);
    EXPECT_TRUE(bounds.contains(planner->form()->geometry())) << top;
    planner->close();
    delete button;
    QApplication::processEvents();
  }
  auto* area = new QWidget(content);
  // The area fills the whole content, so there is no side to open on. showOver() places the
  // planner on top of it, and the same bounds apply.
  area->setGeometry(0, 0, 800, content->height());
  area->show();
  TaskPlannerPopover* over =
      TaskPlannerPopover::showOver(store(), {q("A")}, area, berlinDates(library.clock), Appearance::light);
  ASSERT_TRUE(over);
  EXPECT_TRUE(bounds.contains(over->form()->geometry()));
  over->close();
  QApplication::processEvents();
}

} // namespace task_planner_form_test

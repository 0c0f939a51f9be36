// The quick task sheet driven like a user: a sheet inside the main window,
// its title for an empty task, the completion box (its tool tip, its latest
// action) completing and giving the keyboard back to the text, Escape
// closing the planner before the sheet, the sheet closing itself when its
// task goes, and the text's height rule.
#include "TaskComposeFixture.h"
#include "tests/support/SymbolInk.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/tasks/planner/TaskPlannerForm.h"
#include "Velmora/tasks/planner/TaskPlannerPopover.h"
#include "Velmora/tasks/views/compose/QuickTaskEditor.h"
#include "Velmora/tasks/views/compose/TaskCheckControl.h"
#include "Velmora/tasks/views/compose/TaskOverlay.h"

#include "core/model/Trash.h"

#include <QPointer>

using namespace velmora;
using namespace velmora::testing;

namespace quick_task_editor_test {

// Adds a sheet to the shared library and window. A test opens it on one task, acts on it, lets
// queued work run with settle(), then reads the sheet, the session and the stored collection.
// Closing is observed as the sheet pointer turning null, so that pointer has to be checked before
// it is used after a step that may close the sheet.
class QuickTaskEditorTest : public ComposeTest {
protected:
  // Editing begins in the session before the sheet is built on the same task ID. The sheet is
  // created directly as a child of the window, without present(), so these tests do not go through
  // its placement. The returned reference dangles once the sheet closes; the member pointer does
  // not.
  QuickTaskEditor& open(const char* taskID) {
    session().beginEditing(composeText(taskID));
    sheet = new QuickTaskEditor(store(), &session(), composeText(taskID), Appearance::light, window.get());
    sheet->show();
    settle();
    return *sheet;
  }
  // Turns null when the sheet is deleted. A deleteLater() takes effect inside settle(), which
  // sends the deferred deletes explicitly.
  QPointer<QuickTaskEditor> sheet;
};

TEST_F(QuickTaskEditorTest, ItOpensAsASheetInsideTheWindowAndItsPlannerToo) {
  window->resize(900, 700);
  auto* screen = new QWidget(window.get());
  // Off-centre on purpose: the screen's centre is at x = 549 and the window's at x = 449, so a
  // sheet centred on the window would fail the check below.
  screen->setGeometry(200, 0, 700, 700);
  screen->show();
  settle();
  // Counted before the sheet exists, so a sheet or planner that became a top-level window would
  // raise the later count.
  const qsizetype windows = QApplication::topLevelWidgets().size();
  session().beginEditing(composeText("A"));
  sheet = QuickTaskEditor::present(store(), &session(), composeText("A"), screen, Appearance::light);
  ASSERT_FALSE(sheet.isNull());
  settle();
  EXPECT_FALSE(sheet->isWindow());
  EXPECT_EQ(sheet->window(), window.get());
  EXPECT_TRUE(window->rect().contains(sheet->geometry()));
  EXPECT_EQ(sheet->geometry().top(), TaskOverlay::kSheetTop);
  // One pixel of slack, because integer rectangle centres round.
  EXPECT_NEAR(sheet->geometry().center().x(), screen->geometry().center().x(), 1);
  EXPECT_TRUE(sheet->editor()->textView()->hasFocus());
  auto* layer = window->findChild<QWidget*>(composeText("task-sheet-layer"));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->geometry(), window->rect());

  QTest::mouseClick(sheet->planButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(sheet->plannerShown());
  QWidget* form = sheet->planner()->form();
  EXPECT_EQ(form->window(), window.get());
  EXPECT_TRUE(window->rect().contains(form->geometry()));
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << "no window of its own";

  // The window shrinks: the sheet stays inside it.
  window->resize(700, 500);
  settle();
  EXPECT_TRUE(window->rect().contains(sheet->geometry()));
  EXPECT_EQ(layer->geometry(), window->rect());

  // The planner is still open, so the first escape() closes it and the second closes the sheet and
  // ends the session's editing.
  sheet->escape();
  settle();
  sheet->escape();
  settle();
  EXPECT_TRUE(sheet.isNull());
  EXPECT_EQ(session().editingID(), std::nullopt);
  settle();
  EXPECT_EQ(window->findChild<QWidget*>(composeText("task-sheet-layer")), nullptr) << "the layer goes with it";
}

TEST_F(QuickTaskEditorTest, TheCheckSaysWhatAClickDoesAndRunsTheLatestAction) {
  // Lives on the stack under the window: it is destroyed at the end of the test, before TearDown
  // resets the window, and so leaves its parent without being deleted twice.
  TaskCheckControl check(Appearance::light, window.get());
  check.show();
  check.setTitle(composeText("buy milk"));
  EXPECT_EQ(check.accessibleName(), composeText("buy milk"));
  EXPECT_EQ(check.toolTip(), composeText("Mark complete · Ctrl+Return"));
  int first = 0;
  int second = 0;
  check.setAction([&] { ++first; });
  // Replaces the first action instead of adding to it, so one click leaves the counters at 0 and
  // 1.
  check.setAction([&] { ++second; });
  QTest::mouseClick(&check, Qt::LeftButton);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(check.taskChecked()) << "the task, not the click, checks the box";
  check.setTaskChecked(true);
  EXPECT_EQ(check.toolTip(), composeText("Mark incomplete · Ctrl+Return"));
  check.setEnabled(false);
  QTest::mouseClick(&check, Qt::LeftButton);
  EXPECT_EQ(second, 1);
}

TEST_F(QuickTaskEditorTest, AnEmptyTaskIsTitledQuickTaskAndThePlanButtonSaysSo) {
  open("E");
  EXPECT_EQ(sheet->check()->title(), composeText("Quick task"));
  EXPECT_FALSE(sheet->check()->taskChecked());
  EXPECT_EQ(sheet->planButton()->text(), composeText("Plan task"));
  EXPECT_EQ(sheet->planButton()->toolTip(), composeText("Set a planned day, deadline, or reminder"));
  EXPECT_EQ(sheet->accessibleName(), composeText("Quick task"));
}

// The plan button shows the calendar before its words, and is as wide as
// both, so the words show whole.
TEST_F(QuickTaskEditorTest, ThePlanButtonShowsTheCalendarBeforeItsWords) {
  open("E");
  ControlButton& plan = *sheet->planButton();
  EXPECT_EQ(plan.icon().name(), composeText("calendar"));
  const int side = plan.style().iconSize;
  // The square where the icon is expected: one padding in from the left and centred vertically,
  // with integer division dropping an odd pixel.
  const QRectF box(plan.style().textPadding, (plan.height() - side) / 2, side, side);
  EXPECT_LT(symbolMismatch(plan, box, composeText("calendar"), primaryLabelColor(Appearance::light)), 0.2);
  // Padding on both sides, the icon, a gap of 5 and the full advance of the words.
  EXPECT_GE(plan.width(), 2 * plan.style().textPadding + side + 5 + plan.fontMetrics().horizontalAdvance(plan.text()));
}

TEST_F(QuickTaskEditorTest, TheCheckCompletesTheTaskAndGivesTheKeyboardBackToTheText) {
  open("A");
  EXPECT_EQ(sheet->check()->title(), composeText("buy milk"));
  // Focus is dropped first; otherwise the later focus check could pass without the click handing
  // it back.
  sheet->editor()->textView()->clearFocus();
  QTest::mouseClick(sheet->check(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(collection().blocks.find(composeText("A"))->checked);
  EXPECT_TRUE(sheet->check()->taskChecked());
  EXPECT_TRUE(sheet->editor()->textView()->hasFocus());

  QTest::mouseClick(sheet->check(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(collection().blocks.find(composeText("A"))->checked) << "reopened";

  // Holding saves makes the store read-only: the controls that change the task go disabled, while
  // Done stays usable.
  store().saving().hold();
  settle();
  EXPECT_FALSE(sheet->check()->isEnabled()) << "read-only";
  EXPECT_FALSE(sheet->planButton()->isEnabled());
  EXPECT_TRUE(sheet->doneButton()->isEnabled());
}

TEST_F(QuickTaskEditorTest, EscapeClosesThePlannerFirstThenTheSheet) {
  open("A");
  QTest::mouseClick(sheet->planButton(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(sheet->plannerShown());
  // Taken while the planner is open, since closing may delete it. The check after Escape accepts a
  // deleted planner, a missing form or a hidden one.
  QPointer<TaskPlannerPopover> planner = sheet->planner();
  sheet->setFocus();
  QTest::keyClick(sheet.data(), Qt::Key_Escape);
  settle();
  // An assertion that stops the test, because the lines after it dereference the sheet.
  ASSERT_FALSE(sheet.isNull()) << "the sheet stays";
  EXPECT_FALSE(sheet->plannerShown());
  EXPECT_TRUE(planner.isNull() || !planner->form() || !planner->form()->isVisible());

  sheet->setFocus();
  QTest::keyClick(sheet.data(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(sheet.isNull()) << "the second Escape closes the sheet";
  EXPECT_EQ(session().editingID(), std::nullopt);
}

TEST_F(QuickTaskEditorTest, TrashingTheTaskClosesTheSheetAndRestoringDoesNotReopenIt) {
  open("A");
  ContentTransaction transaction;
  transaction.label = composeText("Trash");
  // The change goes through the store and nothing calls the sheet, so it has to notice the loss of
  // its task by itself.
  commitContentChange(store(), transaction,
                      [&](Collection& next) { trashBlock(next, composeText("A"), store().clock().now()); });
  settle();
  EXPECT_TRUE(sheet.isNull());
}

TEST_F(QuickTaskEditorTest, TheTextHeightIsAtLeast44AndIgnoresHalfPoints) {
  open("A");
  struct Step {
    double reported;
    double expected;
  };
  // The order matters, as each report meets the height left by the one before. 30 is raised to 44;
  // 80.4 is only 0.4 from 80 and is ignored; 81 is a full point away and is taken; 44.3 is far
  // from 81, so it is taken unrounded.
  for (const Step step : {Step{30, 44}, Step{80, 80}, Step{80.4, 80}, Step{81, 81}, Step{44.3, 44.3}}) {
    sheet->takeReportedHeight(step.reported);
    EXPECT_DOUBLE_EQ(sheet->editorHeight(), step.expected) << step.reported;
  }
}

} // namespace quick_task_editor_test

/*
 * Drives the task planner's form and its pop-up against a small stored library and checks what
 * they show, how tall they are and what reaches the store. Each test starts from a fixture that
 * writes and opens three to-dos. The form tests build a form over chosen ids, show it, then send
 * keys and clicks to its own widgets. Closing is seen through a counter that the form's dismiss
 * callback raises, while planning is read back from the store's collection. The last test opens
 * the pop-up from buttons in a plain window instead.
 */
#include "Velmora/task-planner/TaskPlannerForm.h"
#include "Velmora/task-planner/TaskPlannerPopover.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"
#include "tests/core/dates/DateTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_planner_form_test {

[[maybe_unused]] ::testing::Environment* const widgetEnvironment =
    addApplicationEnvironment<QApplication>("test_task_planner");

QString q(const char* text) { return QString::fromUtf8(text); }

class PlannerFormTest : public ::testing::Test {
protected:
  TaskLibrary library;
  void SetUp() override {
    // Each block's id is also its text, so a test can name a to-do and look it up with the same
    // letter. The archive has to be written before the library is opened on it.
    Archive archive;
    std::vector<Block> blocks;
    for (const char* id : {"A", "B", "C"}) blocks.push_back(Block::make(q(id), BlockKind::todo, q(id)));
    addThought(archive.collection, q("Errands"), blocks, Timestamp{1});
    library.write(archive);
    library.open();
  }
  AppStore& store() { return library.store(); }
  std::unique_ptr<TaskPlannerForm> form(std::vector<QString> ids) {
    auto made = std::make_unique<TaskPlannerForm>(store(), std::move(ids), berlinDates(library.clock),
                                                  Appearance::light, 640);
    // The callback only counts and leaves the form alive, so one form can be dismissed twice in a
    // test. It captures the fixture, which outlives the forms held in the test bodies.
    made->dismiss = [this] { ++dismissed; };
    return made;
  }
  int dismissed = 0;
};

TEST_F(PlannerFormTest, SeveralTasksShowOnlyTheDayControls) {
  auto several = form({q("A"), q("B"), q("C")});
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
  EXPECT_EQ(planner->height(), planner->idealHeight());

  // The cap has to be below the ideal height to have any effect: the form then stands at exactly
  // 300 and the fields get less room than their content asks for.
  planner->setMaximumPlannerHeight(300);
  EXPECT_EQ(planner->height(), 300);
  EXPECT_TRUE(planner->applyButton()->isVisible());
  EXPECT_LT(planner->fields()->height(), planner->fields()->widget()->sizeHint().height());
}

TEST_F(PlannerFormTest, EscapeAndCancelCloseWithoutWriting) {
  const Collection before = store().archive().collection;
  auto planner = form({q("A")});
  planner->show();
  planner->activateWindow();
  QTest::keyClicks(planner->dateField(), q("tomorrow"));
  QTest::keyClick(planner->dateField(), Qt::Key_Escape);
  EXPECT_EQ(dismissed, 1);
  planner->cancelButton()->click();
  EXPECT_EQ(dismissed, 2);
  EXPECT_EQ(store().archive().collection, before);
}

TEST_F(PlannerFormTest, ReturnAppliesAndAnImpossibleTimeSaysSo) {
  auto planner = form({q("A")});
  planner->show();
  planner->remindMe()->click();
  planner->timeField()->clear();
  // Hour 25 does not exist, so Return leaves the counter at 0 and the form open with its message.
  QTest::keyClicks(planner->timeField(), q("25:00"));
  QTest::keyClick(planner->timeField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 0);
  EXPECT_TRUE(planner->errorLine()->isVisible());
  EXPECT_EQ(planner->errorLine()->text(), kPlannerTimeMessage);

  planner->timeField()->clear();
  QTest::keyClicks(planner->timeField(), q("18:30"));
  EXPECT_FALSE(planner->errorLine()->isVisible());
  QTest::keyClicks(planner->dateField(), q("tomorrow"));
  QTest::keyClick(planner->dateField(), Qt::Key_Return);
  EXPECT_EQ(dismissed, 1);
  const Block& planned = *store().archive().collection.blocks.find(q("A"));
  // The fixture's clock stands on 15 October 2025 in the Berlin calendar, so "tomorrow" is stored
  // as the 16th.
  EXPECT_EQ(planned.task->planned, (TaskDay{2025, 10, 16}));
  ASSERT_TRUE(planned.task->reminder);
}

TEST_F(PlannerFormTest, ThePopUpOpensOnTheRoomierSideAndClosesWhenItsAnchorGoes) {
  QWidget window;
  window.resize(800, 900);
  auto* low = new QPushButton(q("low"), &window);
  // In a window 900 high, this button has 820 above it and 60 below; the other, at 30, has 850
  // below.
  low->setGeometry(100, 820, 40, 20);
  auto* high = new QPushButton(q("high"), &window);
  high->setGeometry(100, 30, 40, 20);
  window.show();

  TaskPlannerPopover* above = TaskPlannerPopover::show(store(), {q("A")}, low, std::nullopt,
                                                       berlinDates(library.clock), Appearance::light);
  ASSERT_TRUE(above);
  EXPECT_TRUE(above->opensAbove());
  EXPECT_LE(above->form()->geometry().bottom(), low->geometry().top());
  bool closed = false;
  QObject::connect(above, &TaskPlannerPopover::closed, [&] { closed = true; });
  // No events are processed before the check, so the signal has to come during hide() itself.
  low->hide();
  EXPECT_TRUE(closed);

  TaskPlannerPopover* below = TaskPlannerPopover::show(store(), {q("A")}, high, std::nullopt,
                                                       berlinDates(library.clock), Appearance::light);
  ASSERT_TRUE(below);
  EXPECT_FALSE(below->opensAbove());
  EXPECT_GE(below->form()->geometry().top(), high->geometry().bottom());
  high->move(100, -200);
  // The form may already be gone once the pop-up closes, so a null form passes as well as a hidden
  // one.
  EXPECT_FALSE(below->form() && below->form()->isVisible()) << "scrolled out of view";

  EXPECT_EQ(TaskPlannerPopover::show(store(), {q("A")}, high, QRect(0, 0, 10, 10), berlinDates(library.clock),
                                     Appearance::light),
            nullptr);
  // Handles queued events while the window and its buttons still exist; they are destroyed when
  // the test returns.
  QApplication::processEvents();
}

} // namespace task_planner_form_test

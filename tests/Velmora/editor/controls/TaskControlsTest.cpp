// The task controls: task-date buttons under dated to-dos, the plan
// button's block, its hit zone, the planner it opens, and a task row's
// height.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/controls/GutterControls.h"
#include "Velmora/editor/controls/TaskControls.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Checks the layout and choice rules on plain numbers and blocks, with no editor behind them.
TEST(TaskControlRules, DateButtonsPlanButtonsAndRowHeights) {
  const QRectF last(100, 300, 400, 20);
  // The last line ends at 320, so the button's top is 321; its left is the column's 100 plus 28.
  Block task = Block::make("T", BlockKind::todo, "x");
  // 28 points into the column, 1 point below the last line.
  EXPECT_EQ(TaskControlRules::dateButtonFrame(task, 100, last, 60.2, 900), QRectF(128, 321, 77, 24));
  task.indent = 1;
  // One indent step moves the button 24 points further: 100 + 28 + 24 = 152.
  EXPECT_EQ(TaskControlRules::dateButtonFrame(task, 100, last, 60, 900).left(), 152);
  // A long title stops at the column's right inset; a narrow view still
  // gives 80 points.
  EXPECT_EQ(TaskControlRules::dateButtonFrame(task, 100, last, 2000, 900).width(), 900 - 152 - 100);
  // Here 300 - 152 - 100 leaves 48, so the floor of 80 wins over the right inset.
  EXPECT_EQ(TaskControlRules::dateButtonFrame(task, 100, last, 2000, 300).width(), 80);

  // The button starts 4 points right of the column's end at 700. The line's centre is at 310, so a
  // button 24 tall has its top at 298.
  EXPECT_EQ(TaskControlRules::planButtonFrame(700, QRectF(100, 300, 400, 20)), QRectF(704, 298, 24, 24));

  // The row is the text with the inset above and below it, kept between 24 and 180: 3 + 8 is
  // raised to 24, 21.2 + 8 = 29.2 rounds up to 30, and 908 is cut to 180.
  EXPECT_EQ(TaskControlRules::taskRowHeight(3, 4), 24);
  EXPECT_EQ(TaskControlRules::taskRowHeight(21.2, 4), 30);
  EXPECT_EQ(TaskControlRules::taskRowHeight(900, 4), 180);

  const std::vector<Block> blocks{Block::make("A", BlockKind::todo, "a"), paragraph("P", "p"),
                                  Block::make("B", BlockKind::todo, "b")};
  struct Case {
    const char* name;
    // Going by the cases below, the first entry is the planner's block, the second the hovered one
    // and the last the caret's.
    TaskControlRules::PlanCandidates candidates;
    std::optional<QString> expected;
  };
  // A candidate counts if it names a to-do in blocks: P is there but is a paragraph, so the choice
  // passes on to B, and Z is not there at all, so nothing is chosen.
  const std::vector<Case> cases = {
      {"the planner's block first", {"B", "A", "A", std::nullopt, "A"}, "B"},
      {"then the hovered to-do", {std::nullopt, "A", "B", std::nullopt, "B"}, "A"},
      {"a hovered paragraph gives way to the caret's to-do", {std::nullopt, "P", "P", std::nullopt, "B"}, "B"},
      {"no to-do anywhere", {std::nullopt, "P", "P", std::nullopt, std::nullopt}, std::nullopt},
      {"a vanished block", {"Z", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TaskControlRules::planBlock(c.candidates, blocks), c.expected) << c.name;
}

// Records the requests instead of opening a planner, so a test can read which blocks asked for one
// and how often it was told to close.
class RecordingPlanner final : public TaskPlannerPresenter {
public:
  bool showPlanner(const QString& blockID, QWidget*) override {
    shown.push_back(blockID);
    return true;
  }
  void closePlanner() override { ++closed; }
  std::vector<QString> shown;
  int closed = 0;
};

// A to-do planned for the day that holds now in the system's time zone, which is why its button
// can be expected to read "Today".
Block plannedTodo(const QString& id, const QString& text, Timestamp now) {
  Block block = Block::make(id, BlockKind::todo, text);
  block.task = TaskPlanning::make(false, now);
  block.task->planned = TaskDay::containing(now, QTimeZone::systemTimeZone());
  return block;
}

struct TaskPage : ControlsPage {
  explicit TaskPage(std::vector<Block> blocks) : ControlsPage(std::move(blocks)) {
    // The planner member is already constructed when this body runs, so its address can be handed
    // over here.
    controls.tasks().setPlannerPresenter(&planner);
  }
  // Null when the block has no date button, as for a to-do without a planned day.
  EditorControlButton* dateButton(const QString& id) { return controls.tasks().dateButtons().find(id); }
  EditorControlButton* plan() { return controls.tasks().planButton(); }
  RecordingPlanner planner;
};

TEST(TaskControls, ADatedToDoHasItsButtonUnderItsLastLine) {
  // This library is here for its clock: the planned block needs a time before the page that shows
  // it is built.
  TemporaryLibrary clockSource;
  const Timestamp now = clockSource.clock.now();
  const QString words = QString("word ").repeated(60);
  TaskPage page({plannedTodo("T", words, now), Block::make("U", BlockKind::todo, "undated")});
  EXPECT_EQ(page.dateButton("U"), nullptr);
  EditorControlButton* button = page.dateButton("T");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->text(), "Today");
  EXPECT_EQ(button->toolTip(), "Plan task: Today");
  EXPECT_EQ(button->accessibleName(), "Plan task: Today");
  const QRectF first = *page.view().lineRect("T");
  const QRectF frame = *page.view().blockFrame("T");
  ASSERT_GT(frame.height(), first.height() * 2) << "the to-do wraps";
  // The button's geometry is in viewport coordinates; adding the scroll offset brings it to the
  // document coordinates of lineRect and blockFrame.
  const QRectF shown = QRectF(button->geometry()).translated(page.view().scrollOffset());
  EXPECT_GT(shown.top(), first.bottom());
  EXPECT_EQ(shown.left(), std::round(page.view().writingLeft() + 28));

  // A click opens the planner for its block.
  button->click();
  EXPECT_EQ(page.planner.shown, std::vector<QString>{"T"});

  // Without dates, no button.
  Block undated = page.live.stored()[0];
  // The task itself stays and just its planned day goes, which is enough to take the button away.
  undated.task->planned.reset();
  commitBlock(*page.live.store, undated);
  page.settle();
  EXPECT_EQ(page.dateButton("T"), nullptr);
}

TEST(TaskControls, ThePlanButtonStaysWithAnOpenPlanner) {
  TaskPage page({Block::make("A", BlockKind::todo, "first"), paragraph("P", "plain"),
                 Block::make("B", BlockKind::todo, "second")});
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("A"));
  // One button serves all to-dos, so this pointer stays good while the button moves; its blockID
  // property tells whose it is.
  EditorControlButton* plan = page.plan();
  ASSERT_TRUE(plan && plan->isVisible());
  EXPECT_EQ(plan->toolTip(), "Plan task");
  const QRectF line = page.view().lineRect("A")->translated(-page.view().scrollOffset());
  EXPECT_EQ(plan->x(), std::round(page.view().writingLeft() + page.view().writingWidth() + 4));
  EXPECT_NEAR(QRectF(plan->geometry()).center().y(), line.center().y(), 0.5);

  // Between the text and the button the block stays hovered.
  const QPointF gap(page.view().writingLeft() + page.view().writingWidth() + 2, line.center().y());
  // The gap is 4 points wide and the point lies 2 into it. The lookup takes document coordinates,
  // so the scroll offset is added back.
  EXPECT_EQ(page.controls.tasks().taskControlBlockID(gap + page.view().scrollOffset()), "A");

  plan->click();
  EXPECT_EQ(page.planner.shown, std::vector<QString>{"A"});
  // The open planner's block outranks the hovered one, so hovering B leaves the button with A.
  page.controls.setHoveredBlock(QString("B"));
  EXPECT_EQ(plan->property("blockID").toString(), "A");

  // The planner's block stops being a to-do: the planner closes.
  Block changed = page.live.stored()[0];
  changed.kind = BlockKind::paragraph;
  commitBlock(*page.live.store, changed);
  page.settle();
  EXPECT_EQ(page.planner.closed, 1);
  EXPECT_FALSE(page.controls.tasks().plannerBlockID());
  // With A out of the running, the button falls to B, which is still hovered.
  EXPECT_EQ(plan->property("blockID").toString(), "B");
}

TEST(TaskControls, AReadOnlyEditorHidesThePlanButtonAndDisablesDates) {
  TemporaryLibrary clockSource;
  TaskPage page({plannedTodo("T", "task", clockSource.clock.now())});
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("T"));
  EXPECT_TRUE(page.plan()->isVisible());
  // Holding the store's saving is what makes this editor read-only.
  page.live.store->saving().hold();
  page.settle();
  EXPECT_FALSE(page.plan()->isVisible());
  // The date button stays to show the day but takes no click.
  ASSERT_TRUE(page.dateButton("T"));
  EXPECT_FALSE(page.dateButton("T")->isEnabled());
}

TEST(TaskControls, ATaskRowReportsItsHeight) {
  ControlsPage page({Block::make("T", BlockKind::todo, "Call the bank")});
  std::vector<double> heights;
  // Set before the refresh, so that a height reported too early would be caught by the empty check
  // below.
  page.controls.taskHeightChanged = [&heights](double height) { heights.push_back(height); };
  page.live.coordinator().taskEditing = true;
  page.controls.refresh().run();
  EXPECT_TRUE(heights.empty()) << "reported on the next turn";
  drainEvents();
  ASSERT_EQ(heights.size(), 1u);
  EXPECT_GE(heights[0], 24);
  EXPECT_LE(heights[0], 180);
  EXPECT_TRUE(page.controls.tasks().dateButtons().isEmpty());
  // The plan button may not exist in this mode, so the pointer is tested before its visibility.
  EXPECT_FALSE(page.controls.tasks().planButton() && page.controls.tasks().planButton()->isVisible());
}

} // namespace
} // namespace velmora::testing

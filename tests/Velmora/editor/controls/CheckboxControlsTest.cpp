// The to-do check boxes: where they stand and what they say, one undo step
// per click, refused clicks, and the blocks that have none.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/controls/CheckboxControls.h"
#include "Velmora/store/StoreViewports.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Checks the rules that place and label to-do check boxes, then the boxes themselves on a live
// ControlsPage. A click goes from the box through the editor to the library, and the refresh that
// follows sets the box's state, tooltip and enabled flag again. Each test therefore clicks, drains
// events, and compares the box with the stored block. Where a changed condition has to reach the
// boxes without a click, the test runs the overlay refresh itself.
Block todo(const QString& id, const QString& text, std::int64_t indent = 0, bool checked = false) {
  return Block::make(id, BlockKind::todo, text, {}, checked, indent);
}

// Gives null when the block has no box, which several tests check for. The page's controls keep
// the button, so the pointer must not be used after the page or that box is gone.
EditorControlButton* boxOf(const ControlsPage& page, const QString& id) {
  return page.controls.checkboxes().boxes().find(id);
}

TEST(CheckboxRules, FramesLabelsAndTooltips) {
  // The line runs from 100 to 120, with its middle at 110. A box 24 high centred there starts at
  // 98, and 2 left of the column at 60 gives 58.
  const QRectF line(60, 100, 500, 20);
  // Indent 0 starts 2 points left of the column; each level 24 further.
  EXPECT_EQ(CheckboxRules::frame(todo("A", "x"), 60, line), QRectF(58, 98, 24, 24));
  EXPECT_EQ(CheckboxRules::frame(todo("A", "x", 2), 60, line).left() - 58, 48);

  EXPECT_EQ(CheckboxRules::label(todo("A", {})), "To-do item");
  EXPECT_EQ(CheckboxRules::label(todo("A", "Buy milk")), "Buy milk");

  // The first argument is whether the task is checked, the second whether the box can be used. A
  // usable box names the action and its shortcut; an unusable one only states how the task stands.
  EXPECT_EQ(CheckboxRules::tooltip(false, true), "Mark complete · Ctrl+Return");
  EXPECT_EQ(CheckboxRules::tooltip(true, true), "Mark incomplete · Ctrl+Return");
  EXPECT_EQ(CheckboxRules::tooltip(false, false), "Incomplete task");
  EXPECT_EQ(CheckboxRules::tooltip(true, false), "Completed task");
}

TEST(CheckboxControls, BoxesStandBesideTheirToDos) {
  ControlsPage page({todo("A", "First"), paragraph("P", "Plain"), todo("B", "Deeper", 2), todo("E", {})});
  ASSERT_EQ(page.controls.checkboxes().boxes().size(), 3);
  EXPECT_EQ(boxOf(page, "P"), nullptr);
  EditorControlButton* a = boxOf(page, "A");
  EditorControlButton* b = boxOf(page, "B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->parentWidget(), page.view().viewport());
  // With no focus policy, a click on the box leaves the keyboard focus, and so the caret, in the
  // editor.
  EXPECT_EQ(a->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(a->size(), QSize(24, 24));
  // Two levels deeper at 24 each.
  EXPECT_EQ(b->x() - a->x(), 48);
  // Centred on the first line, in the viewport.
  const QRectF line = page.view().lineRect("A")->translated(-page.view().scrollOffset());
  // lineRect is in document coordinates and the button's geometry in viewport ones, hence the
  // scroll offset taken off above. The half point of slack allows for widgets sitting on whole
  // pixels.
  EXPECT_NEAR(QRectF(a->geometry()).center().y(), line.center().y(), 0.5);
  EXPECT_EQ(a->accessibleName(), "First");
  EXPECT_EQ(boxOf(page, "E")->accessibleName(), "To-do item");
  EXPECT_EQ(a->toolTip(), "Mark complete · Ctrl+Return");

  // Typing into the empty to-do relabels its box at the next refresh.
  page.live.caretAt(page.live.coordinator().range("E")->location);
  keyClicks(&page.view(), "Call");
  drainEvents();
  EXPECT_EQ(boxOf(page, "E")->accessibleName(), "Call");
}

// Clicks one open and one checked to-do, so both directions are covered, and counts the steps
// after each click. `a` is read again after its click, so the refresh has to update the existing
// box and not replace it.
TEST(CheckboxControls, OneClickIsOneUndoStep) {
  ControlsPage page({todo("A", "First"), todo("B", "Second", 0, true)});
  EditorControlButton* a = boxOf(page, "A");
  ASSERT_TRUE(a);
  a->click();
  drainEvents();
  EXPECT_EQ(page.live.steps(), 1u);
  EXPECT_TRUE(page.live.stored()[0].checked);
  EXPECT_TRUE(a->isChecked());
  EXPECT_EQ(a->toolTip(), "Mark incomplete · Ctrl+Return");
  boxOf(page, "B")->click();
  drainEvents();
  EXPECT_EQ(page.live.steps(), 2u);
  EXPECT_FALSE(page.live.stored()[1].checked);
  EXPECT_FALSE(boxOf(page, "B")->isChecked());
}

TEST(CheckboxControls, RefusedClicksChangeNothing) {
  {
    SCOPED_TRACE("read-only library");
    ControlsPage page({todo("A", "First", 0, true)});
    page.live.store->saving().hold();
    page.settle();
    EditorControlButton* a = boxOf(page, "A");
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->toolTip(), "Completed task");
    // A disabled button hears of no click; a direct one is refused too.
    page.controls.refresh().run();
    // QAbstractButton::click() does nothing on a disabled button. Enabling it by hand lets the
    // click through, so that the refusal behind the button is what gets tested.
    a->setEnabled(true);
    a->click();
    drainEvents();
    EXPECT_EQ(page.live.steps(), 0u);
    EXPECT_TRUE(page.live.stored()[0].checked);
    // The button toggles itself when clicked, before anyone can refuse. For it to read as checked
    // here, the controls must have put the stored state back, and the next line shows that they
    // disabled it again too.
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(a->isEnabled());
  }
  {
    SCOPED_TRACE("stale editor");
    ControlsPage page({todo("A", "First"), paragraph("P", "x")});
    // The library changed and the editor has not heard of it yet.
    commitBlockText(*page.live.store, "P", "newer");
    // There is no settle() before this refresh, because that would let the editor hear of the
    // change. The box has to find the editor out of date and show the tooltip of an unusable one.
    page.controls.refresh().run();
    EditorControlButton* a = boxOf(page, "A");
    EXPECT_EQ(a->toolTip(), "Incomplete task");
    a->setEnabled(true);
    a->click();
    drainEvents();
    EXPECT_EQ(page.live.steps(), 1u); // the change behind the editor's back
    EXPECT_FALSE(page.live.stored()[0].checked);
    EXPECT_FALSE(a->isChecked());
  }
}

// Ticks the box while "ka" is still being composed at the end of "First". The composition has to
// end as part of the click, so that its text and the tick both reach the library: "Firstka",
// checked.
TEST(CheckboxControls, ACompositionEndsBeforeTheTick) {
  ControlsPage page({todo("A", "First")});
  page.live.caretAt(5);
  sendPreedit(page.live.view(), "ka");
  EXPECT_TRUE(page.view().hasMarkedText());
  page.controls.refresh().run();
  EditorControlButton* a = boxOf(page, "A");
  // Enabled by hand so that the click arrives whatever the refresh decided about a box in the
  // middle of a composition.
  a->setEnabled(true);
  a->click();
  drainEvents();
  EXPECT_FALSE(page.view().hasMarkedText());
  EXPECT_EQ(page.live.stored()[0].text, "Firstka");
  EXPECT_TRUE(page.live.stored()[0].checked);
}

TEST(CheckboxControls, NoBoxesInAFoldedToggleOrATaskRow) {
  const std::vector<Block> blocks{Block::make("T", BlockKind::toggle, "toggle"), todo("C", "hidden", 1),
                                  todo("D", "after")};
  {
    // The fold is set before the editor opens, so its first layout already hides C, which is
    // nested in T by its indent of 1. D, at indent 0, lies outside the toggle and keeps its box.
    ControlsPage page(blocks, [](LiveEditor& live) {
      LibraryPresentation::FoldedBlocks folded;
      folded.set(live.thought.id(), std::set<QString>{"T"});
      live.store->viewports().presentation().foldedBlocks = folded;
    });
    EXPECT_EQ(boxOf(page, "C"), nullptr);
    EXPECT_NE(boxOf(page, "D"), nullptr);
  }
  {
    ControlsPage page(blocks);
    // The same blocks without the fold do give C a box, so its absence above comes from the fold
    // and not from the indent.
    EXPECT_NE(boxOf(page, "C"), nullptr);
    page.live.coordinator().taskEditing = true;
    page.controls.refresh().run();
    EXPECT_TRUE(page.controls.checkboxes().boxes().isEmpty());
  }
}

TEST(CheckboxControls, WithoutACoordinatorThereAreNoBoxes) {
  ControlsPage page({todo("A", "First")});
  EXPECT_EQ(page.controls.checkboxes().boxes().size(), 1);
  // Detaching takes the coordinator away while the view and the controls live on. The refresh must
  // cope with that and clear the box that was counted just before.
  page.live.editor->detach();
  page.controls.refresh().run();
  EXPECT_TRUE(page.controls.checkboxes().boxes().isEmpty());
}

} // namespace
} // namespace velmora::testing

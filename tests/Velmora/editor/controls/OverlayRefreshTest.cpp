// The refresh pass: its stages in their fixed order, one pass per turn
// however often it is asked for, the guards asked once per pass, and the
// band outside which controls are not placed.
#include "ControlsFixture.h"

#include "Velmora/editor/controls/OverlayGeometry.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(OverlayRefresh, StagesRunInTheirFixedOrder) {
  ControlsPage page({paragraph("A", "one")});
  std::vector<int> order;
  // Added back to front: the stage decides, not the order of adding.
  for (int stage = static_cast<int>(kOverlayStageCount) - 1; stage >= 0; --stage)
    page.controls.refresh().addHook(static_cast<OverlayStage>(stage),
                                    [&order, stage](const OverlayPass&) { order.push_back(stage); });
  page.controls.refresh().run();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // The named order: code headers, check boxes, toggle/element/outline,
  // gutter, table controls, passage cue, caret, pop-ups, link chips.
  EXPECT_LT(static_cast<int>(OverlayStage::codeHeaders), static_cast<int>(OverlayStage::checkboxes));
  EXPECT_LT(static_cast<int>(OverlayStage::elementControls), static_cast<int>(OverlayStage::gutter));
  EXPECT_LT(static_cast<int>(OverlayStage::tableControls), static_cast<int>(OverlayStage::passageCue));
  EXPECT_LT(static_cast<int>(OverlayStage::caret), static_cast<int>(OverlayStage::popups));
  EXPECT_EQ(static_cast<int>(OverlayStage::linkChips), static_cast<int>(kOverlayStageCount) - 1);
}

TEST(OverlayRefresh, ScrollingAndLayoutAskForOnePassPerTurn) {
  std::vector<Block> blocks;
  for (int i = 0; i < 200; ++i) blocks.push_back(paragraph(QString::number(i), "line " + QString::number(i)));
  ControlsPage page(std::move(blocks));
  int passes = 0;
  page.controls.refresh().addHook(OverlayStage::gutter, [&passes](const OverlayPass&) { ++passes; });
  QScrollBar* scroll = page.view().verticalScrollBar();
  for (int step = 1; step <= 5; ++step) scroll->setValue(step * 40);
  page.view().resize(880, 690);
  EXPECT_EQ(passes, 0);
  drainEvents();
  EXPECT_EQ(passes, 1);

  // A pass run at once covers the one asked for before it (a keystroke's
  // relayout, then the editor's update); one asked for after it, or while
  // it runs, still comes.
  passes = 0;
  scroll->setValue(400);
  page.controls.refresh().run();
  drainEvents();
  EXPECT_EQ(passes, 1);
  scroll->setValue(440);
  page.controls.refresh().run();
  scroll->setValue(480);
  drainEvents();
  EXPECT_EQ(passes, 3);
  bool asked = false;
  page.controls.refresh().addHook(OverlayStage::caret, [&](const OverlayPass&) {
    if (!asked) page.controls.refresh().schedule();
    asked = true;
  });
  page.controls.refresh().run();
  EXPECT_TRUE(page.controls.refresh().scheduled());
  drainEvents();
  EXPECT_EQ(passes, 5);
}

// A keystroke relayouts the text (a pass asked for) and publishes the edit,
// after which the editor's update runs a pass at once, as its page has it
// do: the pass asked for waits behind the publication and is dropped, so a
// keystroke places the controls once.
TEST(OverlayRefresh, AKeystrokePlacesTheControlsOnce) {
  ControlsPage page({paragraph("A", "one"), paragraph("B", "two")});
  QObject::connect(page.live.store, &AppStore::libraryChanged, page.live.editor.get(),
                   [&page] { page.live.editor->update(); });
  int passes = 0;
  page.controls.refresh().addHook(OverlayStage::gutter, [&passes](const OverlayPass&) { ++passes; });
  page.live.caretAt(2);
  drainEvents();
  passes = 0;
  keyClicks(&page.view(), "x");
  drainEvents();
  EXPECT_EQ(page.live.stored()[0].text, "onxe");
  EXPECT_EQ(passes, 1);
  // Without a publication (scrolling) the pass asked for comes by itself.
  page.view().verticalScrollBar()->setValue(10);
  page.view().resize(880, 300);
  drainEvents();
  EXPECT_EQ(passes, 2);
}

TEST(OverlayRefresh, TheBandReachesOneScreenBeyondTheView) {
  std::vector<Block> blocks;
  for (int i = 0; i < 400; ++i) blocks.push_back(paragraph(QString::number(i), "line " + QString::number(i)));
  ControlsPage page(std::move(blocks));
  page.view().verticalScrollBar()->setValue(3000);
  drainEvents();
  const OverlayGeometry geometry(page.view());
  const std::span<const Block> shown = page.live.coordinator().projectedBlocks();
  const auto [first, last] = geometry.bandBlocks(shown);
  ASSERT_LT(first, last);
  const QRectF band = geometry.placementBand();
  EXPECT_EQ(band.height(), 3 * page.view().viewport()->height());
  // Exactly the blocks whose frames meet the band.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const QRectF frame = *geometry.blockFrame(shown[i].id);
    const bool meets = frame.bottom() >= band.top() && frame.top() <= band.bottom();
    EXPECT_EQ(meets, i >= first && i < last) << i;
  }
  // Document and viewport coordinates differ by the scroll offset.
  const QPointF at(10, 3100);
  EXPECT_EQ(geometry.toViewport(at), QPointF(10, 3100 - page.view().verticalScrollBar()->value()));
  EXPECT_EQ(geometry.toDocument(geometry.toViewport(at)), at);
}

TEST(OverlayRefresh, TheStoredContentIsComparedOncePerLibraryChange) {
  ControlsPage page({paragraph("A", "one")});
  ControlGuards& guards = page.controls.refresh().guards();
  EXPECT_TRUE(guards.canEditBlockControls());
  // The library moves behind the editor: the next question sees it.
  commitBlockText(*page.live.store, "A", "newer");
  EXPECT_FALSE(guards.hasCurrentStoredContent());
  EXPECT_FALSE(guards.canEditBlockControls());
  page.settle();
  EXPECT_TRUE(guards.canEditBlockControls());
  // The cheap conditions are asked every time.
  page.live.store->saving().hold();
  EXPECT_FALSE(guards.canEditBlockControls());
}

} // namespace
} // namespace velmora::testing

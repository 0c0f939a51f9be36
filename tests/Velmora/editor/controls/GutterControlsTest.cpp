// The gutter: which block it serves, where its buttons stand, what a drag
// of the handle carries, and the palette it opens.
#include "ControlsFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/editor/clipboard/BlockDrops.h"
#include "Velmora/editor/controls/GutterControls.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// The candidates are, in order, the palette's block, the dragged one, the hovered one, whether the
// editor has the keyboard, whether the pointer is over the editor, and the caret's block. The
// caret's block counts only with the keyboard in the editor and the pointer outside it, so the
// last two rows give none although "C" is there.
TEST(GutterRules, TheControlBlockFollowsItsPrecedence) {
  struct Case {
    const char* name;
    GutterRules::Candidates candidates;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {"palette first", {"M", "D", "H", true, false, "C"}, "M"},
      {"then the dragged block", {std::nullopt, "D", "H", true, false, "C"}, "D"},
      {"then the hovered block", {std::nullopt, std::nullopt, "H", true, true, "C"}, "H"},
      {"the caret's, pointer elsewhere", {std::nullopt, std::nullopt, std::nullopt, true, false, "C"}, "C"},
      {"pointer over the editor, no block", {std::nullopt, std::nullopt, std::nullopt, true, true, "C"}, std::nullopt},
      {"keyboard elsewhere", {std::nullopt, std::nullopt, std::nullopt, false, false, "C"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GutterRules::controlBlock(c.candidates), c.expected) << c.name;
}

// Each button is 22 wide with a gap of 1, so each takes 23 points: the handle starts at 100 − 23 =
// 77 and the insert button at 77 − 23 = 54. Both are 24 high and centred on the line, whose middle
// is 210, so their top is 198.
TEST(GutterRules, FramesBesideTheFirstLine) {
  const QRectF line(100, 200, 500, 20);
  GutterRules::Frames frames = GutterRules::frames(100, line);
  EXPECT_EQ(frames.handle, QRectF(77, 198, 22, 24));
  EXPECT_EQ(frames.insert, QRectF(54, 198, 22, 24));
  EXPECT_TRUE(frames.insertShown);
  // A column nearer than 46 points to the edge shows the handle alone.
  frames = GutterRules::frames(45, line);
  // Two buttons need 2 × 23 = 46 points. At 45 the insert button would start at −1, so it is
  // dropped while the handle keeps its place at 45 − 23 = 22.
  EXPECT_FALSE(frames.insertShown);
  EXPECT_EQ(frames.handle.left(), 22);
  // Never left of the view.
  EXPECT_EQ(GutterRules::frames(20, line).handle.left(), 0);
}

TEST(GutterRules, DragLabels) {
  // Each "e" with its combining accent is two code units but one grapheme. The 80 of them are cut
  // to 70 graphemes, which is 140 code units, so no accent is parted from its letter.
  const QString accented = QStringLiteral(u"e\u0301").repeated(80);
  struct Case {
    const char* name;
    Block block;
    std::size_t dragged;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"empty paragraph", Block::make("A", BlockKind::paragraph, {}), 1, "Text"},
      {"empty heading", Block::make("A", BlockKind::heading1, {}), 1, "Heading 1"},
      {"text", Block::make("A", BlockKind::paragraph, "Hello"), 1, "Hello"},
      {"line feeds", Block::make("A", BlockKind::code, "let a\nlet b"), 1, "let a let b"},
      {"seventy graphemes, not code units", Block::make("A", BlockKind::paragraph, accented), 1,
       QStringLiteral(u"e\u0301").repeated(70)},
      {"several", Block::make("A", BlockKind::heading2, "Title"), 3, "3 blocks (including nested)"},
  };
  for (const Case& c : cases) EXPECT_EQ(GutterRules::dragLabel(c.block, c.dragged), c.expected) << c.name;
  // Cut first, line feeds after: a line feed past the cut never counts.
  const QString long71 = QString("a").repeated(69) + "\nbc";
  // The cut keeps 69 letters and the line feed, which then becomes a space. The label keeps that
  // trailing space, as it is not trimmed.
  EXPECT_EQ(GutterRules::dragLabel(Block::make("A", BlockKind::code, long71), 1), QString("a").repeated(69) + " ");

  // The caller owns the returned data, so the test has to delete it.
  const std::unique_ptr<QMimeData> data(GutterRules::dragData("B7"));
  // The id travels under this one format and no plain text is offered, so a target that takes only
  // text finds nothing to insert.
  EXPECT_EQ(data->formats(), QStringList{"com.orvane.block-reorder"});
  EXPECT_EQ(data->data("com.orvane.block-reorder"), "B7");
  const QImage image = GutterRules::dragImage("Hello", false, 2);
  EXPECT_EQ(image.size(), QSize(520, 80));
}

TEST(GutterControls, TheButtonsServeTheHoveredBlock) {
  ControlsPage page({paragraph("A", "one"), paragraph("B", "two")});
  GutterControls& gutter = page.controls.gutter();
  // The pointer and the hovered block are set directly, which keeps mouse events and hover zones
  // out of this test.
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("B"));
  ASSERT_EQ(gutter.controlBlockID(), "B");
  EditorControlButton* handle = gutter.handleButton();
  EditorControlButton* insert = gutter.insertButton();
  EXPECT_TRUE(handle->isVisible());
  // The window's layout decides how wide the margin is, so the expected visibility is worked out
  // from the same 46-point limit.
  EXPECT_EQ(insert->isVisible(), page.view().writingLeft() >= 46);
  // Line rectangles are in document coordinates and button geometry is in the viewport's, so the
  // scroll offset comes off first. Widgets sit on whole pixels, hence the tolerance of 0.5 below.
  const QRectF line = page.view().lineRect("B")->translated(-page.view().scrollOffset());
  EXPECT_NEAR(QRectF(handle->geometry()).center().y(), line.center().y(), 0.5);
  EXPECT_EQ(handle->x(), static_cast<int>(std::round(page.view().writingLeft() - 23)));
  EXPECT_EQ(handle->toolTip(), "Block actions · Drag to move");
  EXPECT_EQ(insert->accessibleName(), "Insert block below");
  EXPECT_EQ(handle->pointer().shape(), Qt::OpenHandCursor);

  // The pointer over no block: the gutter hides.
  page.controls.setHoveredBlock(std::nullopt);
  // The pointer still counts as inside the editor, so the gutter does not fall back to the caret's
  // block.
  EXPECT_FALSE(gutter.controlBlockID());
  EXPECT_FALSE(handle->isVisible());

  // A read-only library: nothing to act with.
  page.controls.setHoveredBlock(QString("A"));
  EXPECT_TRUE(handle->isVisible());
  // Holding the saving makes the library read-only. The block stays hovered, so only the guard can
  // hide the handle.
  page.live.store->saving().hold();
  page.settle();
  EXPECT_FALSE(handle->isVisible());
  EXPECT_FALSE(gutter.controlBlockID());
}

TEST(GutterControls, AnOpenPaletteKeepsTheGutterOnItsBlock) {
  ControlsPage page({paragraph("A", "one"), paragraph("B", "two")});
  std::vector<std::pair<QString, EditorCommandPage>> opened;
  // The presenter stands in for the palette and merely records each request. Nothing closes by
  // itself, so the test must call editorCommandsClosed() before the gutter follows the pointer to
  // "B".
  page.controls.setEditorCommandsPresenter(
      [&](const QString& id, EditorCommandPage commandPage, const std::optional<std::vector<QString>>&) {
        opened.emplace_back(id, commandPage);
      });
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("A"));
  page.controls.gutter().insertButton()->click();
  page.controls.gutter().handleButton()->click();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], std::pair(QString("A"), EditorCommandPage::insert));
  EXPECT_EQ(opened[1], std::pair(QString("A"), EditorCommandPage::actions));
  EXPECT_EQ(page.controls.menuBlockID(), "A");
  page.controls.setHoveredBlock(QString("B"));
  EXPECT_EQ(page.controls.gutter().controlBlockID(), "A");
  page.controls.editorCommandsClosed();
  EXPECT_EQ(page.controls.gutter().controlBlockID(), "B");
  // A stale editor opens nothing.
  commitBlockText(*page.live.store, "A", "newer");
  // The handle now serves "B" while the newer text is in "A": one changed block makes the whole
  // editor stale. There is no settle() before the click, as it would bring the editor up to date.
  page.controls.gutter().handleButton()->click();
  EXPECT_EQ(opened.size(), 2u);
}

// "C1" and "C2" are made with a nesting depth of 1, so they travel with the heading "H". "P" is at
// depth 0 and ends the run, so a heading takes what is nested in it and not all that follows it.
TEST(GutterControls, AHandleDragCarriesItsSelectionAndWhatIsNested) {
  ControlsPage page(
      {Block::make("H", BlockKind::heading1, "Title"), Block::make("C1", BlockKind::paragraph, "one", {}, false, 1),
       Block::make("C2", BlockKind::paragraph, "two", {}, false, 1), paragraph("P", "after"), paragraph("Q", "last")});
  GutterControls& gutter = page.controls.gutter();
  page.controls.setPointerInsideEditor(true);
  page.controls.setHoveredBlock(QString("H"));
  std::optional<GutterControls::DragPayload> payload = gutter.blockDragPayload();
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->handleBlockID, "H");
  EXPECT_EQ(payload->dragged, (std::vector<QString>{"H", "C1", "C2"}));
  EXPECT_EQ(payload->label, "3 blocks (including nested)");

  // A handle inside a selection carries the selection.
  page.live.coordinator().selectWritingBlocks({"P", "Q"});
  page.controls.setHoveredBlock(QString("Q"));
  payload = gutter.blockDragPayload();
  ASSERT_TRUE(payload);
  // The handle is on "Q", yet the payload lists "P" first: the selection goes along whole, not
  // rearranged around the block being held.
  EXPECT_EQ(payload->dragged, (std::vector<QString>{"P", "Q"}));
  // Outside it, the block alone.
  page.controls.setHoveredBlock(QString("C2"));
  payload = gutter.blockDragPayload();
  ASSERT_TRUE(payload);
  // "P" and "Q" are still selected here. A handle outside the selection ignores it, and the label
  // goes back to the block's own text.
  EXPECT_EQ(payload->dragged, std::vector<QString>{"C2"});
  EXPECT_EQ(payload->label, "two");

  // Stale content starts no drag.
  commitBlockText(*page.live.store, "P", "newer");
  // The change is in "P", which this drag would not carry, and still the payload is refused.
  EXPECT_FALSE(gutter.blockDragPayload());
}

} // namespace
} // namespace velmora::testing

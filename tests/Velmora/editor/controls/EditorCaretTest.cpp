// The editor's own caret: where it stands in an empty block, when the
// text view's caret takes over again, and where no caret shows.
#include "ControlsFixture.h"

#include "Velmora/editor/controls/EditorCaret.h"
#include "Velmora/editor/controls/PagePainter.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// A page with the keyboard in its text view. The caret shows only while the view has focus in an
// active window, so the constructor activates the window, sets the focus and lets the resulting
// events run before any test moves the caret.
struct CaretPage : ControlsPage {
  explicit CaretPage(std::vector<Block> blocks) : ControlsPage(std::move(blocks)) {
    live.window->activateWindow();
    view().setFocus();
    drainEvents();
  }
  EditorCaret& caret() { return controls.caret(); }
  const Block& block(const QString& id) {
    // Throws for an unknown id, so a mistyped id fails the test instead of handing back a dangling
    // block.
    for (const Block& each : live.coordinator().lastBlocks())
      if (each.id == id) return each;
    throw std::logic_error("no such block");
  }
};

TEST(EditorCaret, AnEmptyHeadingShowsItsOwnCaretWherePlaceholderBegins) {
  CaretPage page({paragraph("A", "Words"), Block::make("H", BlockKind::heading1, {}), paragraph("C", "more")});
  // "Words" fills offsets 0 to 5 and the break after it takes one more, so 6 is the only position
  // inside the empty heading.
  page.live.caretAt(6);
  ASSERT_TRUE(page.caret().usesBlockInsertionPoint());
  EXPECT_TRUE(page.caret().shown());
  // Width 0 hides the text view's own caret; otherwise two would stand in the same block.
  EXPECT_EQ(page.view().cursorWidth(), 0);
  const QRectF line = *page.view().lineRect("H");
  const QPointF origin = PagePainter::placeholderOrigin(page.view(), page.block("H"), line);
  ASSERT_TRUE(page.caret().frame());
  // The bar is 1 wide and centred on the placeholder's origin, hence the half point to the left.
  EXPECT_EQ(page.caret().frame()->left(), origin.x() - 0.5);
  EXPECT_EQ(page.caret().frame()->top(), origin.y());
  EXPECT_EQ(page.caret().frame()->width(), 1);
  EXPECT_EQ(page.caret().frame()->height(), page.view().cursorRect().height());
  // A click that lands on the bar has to reach the text view, or the caret would block the very
  // spot it marks.
  EXPECT_TRUE(page.caret().indicator()->testAttribute(Qt::WA_TransparentForMouseEvents));

  // The first typed character ends the placeholder: the text view's caret.
  keyClicks(&page.view(), "T");
  drainEvents();
  EXPECT_FALSE(page.caret().usesBlockInsertionPoint());
  EXPECT_FALSE(page.caret().shown());
  EXPECT_EQ(page.view().cursorWidth(), 1);
}

TEST(EditorCaret, AnEmptyCodeBlockPutsItAtTheLineStart) {
  CaretPage page({paragraph("A", "Words"), Block::make("K", BlockKind::code, {})});
  // The offset is looked up rather than written out as in the heading's test, so it holds whatever
  // characters the view keeps for an empty code block.
  page.live.caretAt(page.live.coordinator().range("K")->location);
  ASSERT_TRUE(page.caret().usesBlockInsertionPoint());
  const QRectF line = *page.view().lineRect("K");
  // The same half point of centring, but measured from the line's left edge and not from a
  // placeholder's origin.
  EXPECT_EQ(page.caret().frame()->left(), line.left() - 0.5);
}

TEST(EditorCaret, NoneShowsWhileThePageHasTheKeyboard) {
  CaretPage page({paragraph("A", "Words"), paragraph("E", {})});
  page.live.caretAt(6);
  ASSERT_TRUE(page.caret().shown());
  // Reading: the keys scroll the page, so no caret promises typing.
  page.live.store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::reading; });
  EXPECT_FALSE(page.caret().shown());
  // Leaving the empty block and coming back must not revive the caret: the intent is still
  // reading, and caret moves alone do not change it.
  page.live.caretAt(0);
  page.live.caretAt(6);
  EXPECT_FALSE(page.caret().shown());
  // Return begins editing where the caret stands.
  keyClick(&page.view(), Qt::Key_Return, "\r");
  EXPECT_EQ(page.live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
  EXPECT_TRUE(page.caret().shown());
}

// Each way of hiding starts from a caret just seen at offset 6, so every failed check points to
// the one condition changed before it.
TEST(EditorCaret, ItHidesWithASelectionBlocksOrTheKeyboardElsewhere) {
  CaretPage page({paragraph("A", "Words"), paragraph("E", {})});
  page.live.caretAt(6);
  EXPECT_TRUE(page.caret().shown());
  // A selection: no placeholder, no caret of its own.
  page.live.coordinator().setSelectedRange({0, 3});
  EXPECT_FALSE(page.caret().shown());
  page.live.caretAt(6);
  EXPECT_TRUE(page.caret().shown());
  // Blocks selected as blocks.
  page.live.coordinator().selectWritingBlocks({"A"});
  EXPECT_FALSE(page.caret().shown());
  page.live.caretAt(6);
  EXPECT_TRUE(page.caret().shown());
  // The keyboard elsewhere.
  QWidget other(page.live.window.get());
  // The widget lives on the stack with the window as its parent. Declared after the page, it is
  // destroyed first and leaves the window's children, so the window never deletes it. It also
  // needs show(), since a child added to a visible window starts hidden.
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.setFocus();
  drainEvents();
  EXPECT_FALSE(page.caret().shown());
}

TEST(EditorCaret, NoCaretInsideAnImage) {
  Block image = Block::make("I", BlockKind::image, "caption");
  image.media =
      WritingMedia{std::nullopt, QString("https://example.com/a.png"), "a.png", "image/png", std::nullopt, std::nullopt,
                   std::nullopt};
  CaretPage page({paragraph("A", "Words"), image, paragraph("C", "after")});
  page.live.caretAt(page.live.coordinator().range("I")->location);
  // Both checks are needed: a width of 0 also occurs when the block's own caret takes over, and
  // here neither caret may show. Moving back to the paragraph restores the width to 1.
  EXPECT_FALSE(page.caret().usesBlockInsertionPoint());
  EXPECT_EQ(page.view().cursorWidth(), 0);
  page.live.caretAt(0);
  EXPECT_EQ(page.view().cursorWidth(), 1);
}

} // namespace
} // namespace velmora::testing

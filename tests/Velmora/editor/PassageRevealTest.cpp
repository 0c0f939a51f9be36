// A passage the store asks an editor to reveal: unfolded, placed in the
// viewport, marked by a cue that goes after 1.4 s (the store's manual
// time), and read or edited from there. Real editors, offscreen.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/editor/find/PassageCue.h"
#include "Velmora/editor/find/PassageReveal.h"
#include "Velmora/store/FoldedBlocks.h"

#include "core/foundation/Identifiers.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Eighty paragraphs are more than the viewport holds, so a reveal has to scroll. The number in
// each ID is also the block's index, which the reading anchors below rely on.
std::vector<Block> revealThought() {
  std::vector<Block> blocks;
  for (int n = 0; n < 80; ++n)
    blocks.push_back(paragraph(QStringLiteral("R%1").arg(n), QStringLiteral("Passage %1").arg(n)));
  return blocks;
}

// Tests fill this by position, as in {"R60", false, true}, so the order of the fields matters.
struct RevealAsk {
  QString blockID;
  bool alignToTop = false;
  bool taskContext = false;
  EditorFocusIntent focus = EditorFocusIntent::reading;
};

// The request, the reading target and the focus intent change in one update, so an observer never
// sees one without the others. A fresh ID each time keeps two requests for the same block
// distinct, and returning it lets a test match it against the reveal token.
QString requestReveal(LiveEditor& live, const RevealAsk& ask) {
  const QString id = newIdentifier();
  live.store->updateInterface([&](InterfaceState& ui) {
    ui.editorReveal = EditorRevealRequest{id, live.thought, ask.blockID, ask.alignToTop, ask.taskContext, ask.focus};
    ui.editorReadingTarget = EditorReadingTarget{live.thought, ask.blockID};
    ui.editorFocusIntent = ask.focus;
  });
  live.settle();
  return id;
}

// How far below the viewport's top the block's first line starts.
double belowTop(LiveEditor& live, const QString& id) {
  // The line's top is measured in the document, so the scroll value is taken off to get its place
  // in the viewport. The block must have a line on the page, which one inside a folded toggle
  // lacks.
  return live.view()->lineRect(id)->top() - live.view()->verticalScrollBar()->value();
}

TEST(PassageReveal, ThePassageIsPlacedAsAsked) {
  // Aligned to the top, the passage keeps 24 points above it: 1000 - 24 = 976. The task flag makes
  // no difference then.
  EXPECT_EQ(PassageReveal::viewportTop(1000, 600, true, false), 976);
  EXPECT_EQ(PassageReveal::viewportTop(1000, 600, true, true), 976);
  // A quarter of 400 is 100, so the top is 900. A quarter of 800 would be 200, but the cap of 140
  // gives 860.
  EXPECT_EQ(PassageReveal::viewportTop(1000, 400, false, true), 900);
  EXPECT_EQ(PassageReveal::viewportTop(1000, 800, false, true), 860);
  // 10 - 24 would be negative, so the result is held at 0.
  EXPECT_EQ(PassageReveal::viewportTop(10, 800, true, false), 0);
  // With neither flag set the answer is negative, which is no scroll position and so cannot be
  // confused with a placement at 0.
  EXPECT_LT(PassageReveal::viewportTop(1000, 800, false, false), 0);

  LiveEditor live(revealThought());
  live.open();
  const QString id = requestReveal(live, {"R50", true});
  // The tolerance is one point because a scroll bar holds whole numbers while line positions may
  // be fractional.
  EXPECT_NEAR(belowTop(live, "R50"), 24, 1);
  // The request is done with, and the outline follows the passage.
  EXPECT_FALSE(live.store->interface().editorReveal.has_value());
  EXPECT_EQ(live.coordinator().reading().revealToken(), id);
  EXPECT_EQ(live.coordinator().reading().outlinePassageID(), "R50");

  // Near the start the view stops at the top (here the first line is 12
  // points down).
  BlockEditorOptions options;
  options.topInset = 12;
  live.editor->update(live.thought, options);
  requestReveal(live, {"R0", true});
  // Keeping 24 points above a line that starts at 12 would need a scroll value of -12.
  EXPECT_EQ(live.view()->verticalScrollBar()->value(), 0);
  EXPECT_NEAR(belowTop(live, "R0"), 12, 1);

  // For a task, a quarter of the viewport down, at most 140 points.
  for (const auto& [height, below] : {std::pair{400, 100}, std::pair{800, 140}}) {
    live.view()->setGeometry(0, 0, 900, height);
    // The resize has to be handled before the request, since the placement is worked out from the
    // viewport's height.
    drainEvents();
    requestReveal(live, {"R60", false, true});
    EXPECT_NEAR(belowTop(live, "R60"), below, 1) << height;
  }
}

TEST(PassageReveal, ARevealWaitingForANewEditorWinsOverTheStoredPlace) {
  LiveEditor live(revealThought());
  // Both the stored place and the request exist before the editor opens, so opening has to choose
  // between them. The anchor in R5 carries the caret, two characters in, and survives. The request
  // overrides only where the page is scrolled.
  live.store->rememberReadingPosition(ReadingPosition{ReadingAnchor{"R5", 5, 2}, ReadingAnchor{"R10", 10, 0}, 0, false},
                                      live.thought, false);
  live.store->updateInterface([&](InterfaceState& ui) {
    ui.editorReveal =
        EditorRevealRequest{newIdentifier(), live.thought, "R45", true, false, EditorFocusIntent::reading};
  });
  live.open();
  EXPECT_NEAR(belowTop(live, "R45"), 24, 1);
  // The caret still goes where the reader left it.
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{live.coordinator().range("R5")->location + 2, 0}));
}

TEST(PassageReveal, TheCueGoesAfterOnePointFourSecondsAndANewOneReplacesIt) {
  LiveEditor live(revealThought());
  live.open();
  requestReveal(live, {"R40"});
  ASSERT_NE(live.view()->passageCue(), nullptr);
  EXPECT_EQ(live.view()->passageCue()->blockID(), "R40");
  EXPECT_TRUE(live.view()->passageCue()->fading());
  // The two advances bracket the limit: the cue still stands at 1399 ms and is gone at exactly
  // 1400 ms.
  live.library.delays.advance(1399ms);
  EXPECT_NE(live.view()->passageCue(), nullptr);
  live.library.delays.advance(1ms);
  EXPECT_EQ(live.view()->passageCue(), nullptr);

  // A second reveal within the 1.4 s replaces the cue; the first one's
  // removal leaves the second alone.
  requestReveal(live, {"R41"});
  live.library.delays.advance(1000ms);
  requestReveal(live, {"R42"});
  // 1500 ms after the first reveal its removal time of 1400 ms has passed, yet the second cue,
  // shown at 1000 ms, is only 500 ms old. The 900 ms that follow bring it to its own 1400 ms.
  live.library.delays.advance(500ms);
  ASSERT_NE(live.view()->passageCue(), nullptr);
  EXPECT_EQ(live.view()->passageCue()->blockID(), "R42");
  live.library.delays.advance(900ms);
  EXPECT_EQ(live.view()->passageCue(), nullptr);

  // A key press in the text takes it away at once.
  requestReveal(live, {"R43"});
  // The intent becomes editing first, so that the key goes to the text and not to a page being
  // read.
  live.store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
  keyClick(live.view(), Qt::Key_Right);
  EXPECT_EQ(live.view()->passageCue(), nullptr);
}

TEST(PassageReveal, UnderReducedMotionTheCueShowsWithoutFading) {
  LiveEditor live(revealThought());
  BlockEditorOptions options;
  options.appearance.reduceMotion = true;
  live.open();
  live.editor->update(live.thought, options);
  requestReveal(live, {"R30", false, true});
  ASSERT_NE(live.view()->passageCue(), nullptr);
  // Reduced motion drops the fade only. The cue stands at full opacity and still leaves after the
  // same 1400 ms.
  EXPECT_FALSE(live.view()->passageCue()->fading());
  EXPECT_EQ(live.view()->passageCue()->opacity(), 1);
  EXPECT_EQ(live.view()->graphicsEffect(), nullptr);
  live.library.delays.advance(1400ms);
  EXPECT_EQ(live.view()->passageCue(), nullptr);
}

TEST(PassageReveal, APassageInAFoldedToggleIsUnfoldedAndThatIsSaved) {
  std::vector<Block> blocks = revealThought();
  // "deep" follows T directly with indent 1, which puts it inside the toggle. The paragraph after
  // it is back at indent 0 and ends the section.
  blocks.insert(blocks.begin() + 60, Block::make("T", BlockKind::toggle, "More"));
  blocks.insert(blocks.begin() + 61, Block::make("deep", BlockKind::paragraph, "inside", {}, false, 1));
  LiveEditor live(blocks);
  live.open();
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  // Without this check the test could pass on a passage that had never been hidden.
  ASSERT_FALSE(live.shownText().contains("inside"));

  requestReveal(live, {"deep", true});
  EXPECT_TRUE(live.shownText().contains("inside"));
  // The stored folds are read as well as the shown text, since unfolding only on screen would
  // leave T in the set.
  EXPECT_EQ(foldedBlocks(*live.store, live.thought), QSet<QString>{});
  EXPECT_NEAR(belowTop(live, "deep"), 24, 1);
}

TEST(PassageReveal, ARequestWaitsWhileTheSearchCoversTheEditor) {
  LiveEditor live(revealThought());
  live.open();
  live.store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  requestReveal(live, {"R40", true});
  // The request stays in the store while the search is open, and the page does not move.
  EXPECT_TRUE(live.store->interface().editorReveal.has_value());
  EXPECT_EQ(live.view()->verticalScrollBar()->value(), 0);

  // Closing the search is enough to carry out the waiting request; no new one is made.
  live.store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  live.settle();
  EXPECT_NEAR(belowTop(live, "R40"), 24, 1);
  EXPECT_FALSE(live.store->interface().editorReveal.has_value());
}

TEST(PassageReveal, ReturnOnThePageEditsAtTheEndOfThePassage) {
  LiveEditor live(revealThought(), false);
  live.open();
  live.window->activateWindow();
  // The caret starts outside R20, so Return has to move it.
  live.caretAt(0);
  requestReveal(live, {"R20"});
  ASSERT_TRUE(live.view()->hasFocus());
  ASSERT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::reading);

  keyClick(live.view(), Qt::Key_Return, "\r");
  const TextRange passage = *live.coordinator().range("R20");
  // The range counts one closing position after the text, so the end of the words is end() - 1.
  // "Passage 20" has 10 characters, which puts the caret at location + 10.
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{passage.end() - 1, 0}));
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
  // The target is spent once editing begins, so a later Return cannot jump back to this passage.
  EXPECT_FALSE(live.store->interface().editorReadingTarget.has_value());
  EXPECT_EQ(live.view()->passageCue(), nullptr);
  // Nothing was typed.
  EXPECT_EQ(live.stored(), live.coordinator().lastBlocks());
  EXPECT_EQ(live.steps(), 0u);

  // A caret already inside the passage stays where it is.
  requestReveal(live, {"R20"});
  // The reveal just above set the target again, so only the caret's place differs from the first
  // case.
  live.caretAt(passage.location + 2);
  live.store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::reading; });
  keyClick(live.view(), Qt::Key_Return, "\r");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{passage.location + 2, 0}));

  // A request to edit goes straight to the passage.
  requestReveal(live, {"R30", false, false, EditorFocusIntent::editing});
  // No key is pressed here: the request's own focus value starts the editing and places the caret.
  const TextRange edited = *live.coordinator().range("R30");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{edited.end() - 1, 0}));
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
}

} // namespace
} // namespace velmora::testing

/*
 * Drives the command palette through a live editor page, with real key presses and clicks, and
 * checks both what it lists and what it does to the stored blocks. A palette is opened by shortcut
 * or for a named block, its search text filters the current page, and Return runs the selected
 * item or enters a sub-page. The page's pickers give a null palette once it has closed, which is
 * how the tests see closing. Events are drained after typing so the list is current, and stored
 * blocks are read after settling.
 */
#include "PickersFixture.h"

#include "Velmora/controls/look/EditorControlButton.h"
#include "Velmora/pickers/views/EditorActionView.h"
#include "Velmora/pickers/views/EditorCommandController.h"
#include "Velmora/pickers/views/PickerRow.h"

#include "core/model/Block.h"

#include <QScrollBar>

#include <cstdlib>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// One block with text and one without, because an empty paragraph opens the palette on a different
// page.
std::vector<Block> twoParagraphs() {
  return {paragraph("p1", "Alpha words"), paragraph("p2", "")};
}

// The shortcut names no block, so the tests place the caret before calling this.
EditorCommandController& openPalette(PickersPage& page) {
  page.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EditorCommandController* palette = page.pickers.editorCommands();
  EXPECT_NE(palette, nullptr);
  return *palette;
}

// Replaces the whole search text rather than adding to it, so a test can go from one query to the
// next without clearing the field.
void typeInSearch(EditorCommandController& palette, const QString& text) {
  palette.view()->search()->setText(text);
  drainEvents();
}

void keyInSearch(EditorCommandController& palette, int key) {
  keyClick(palette.view()->search(), key);
  drainEvents();
}

TEST(CommandPalette, CtrlShiftPOpensEveryCommandWithTheSearchFieldFocused) {
  PickersPage page(twoParagraphs());
  // The editor holds the keyboard first, so the focus check below shows that opening the palette
  // moved it.
  page.view().setFocus();
  page.live.caretAt(2);
  EditorCommandController& palette = openPalette(page);
  EXPECT_EQ(palette.page(), PalettePage::commands);
  EXPECT_EQ(palette.root(), PalettePage::commands);
  ASSERT_NE(palette.view(), nullptr);
  EXPECT_TRUE(palette.view()->isVisible());
  EXPECT_EQ(palette.view()->heading()->text(), "Editor commands");
  EXPECT_EQ(palette.view()->search()->placeholderText(), "Search commands…");
  EXPECT_EQ(palette.view()->footer()->text(),
            QStringLiteral("\u2191\u2193  Navigate     \u21B5  Choose     esc  Dismiss"));
  // With a bare caret, formatting would apply to what is typed next. A palette opened for a block
  // without the caret reads "Whole block" instead, as a later test shows.
  EXPECT_EQ(palette.scopeText(), QStringLiteral("1 block \u00B7 Typing style"));
  EXPECT_GT(palette.results().size(), 30u);
  // The key hints read as this desktop's shortcuts.
  const auto bold = std::ranges::find(palette.results(), QStringLiteral("Bold"), &PaletteItem::title);
  // Must stop the test here, since the next line reads through the iterator.
  ASSERT_NE(bold, palette.results().end());
  EXPECT_EQ(bold->accessory, QStringLiteral("Ctrl+B"));
  EXPECT_TRUE(palette.view()->search()->hasFocus() || QApplication::focusWidget() == palette.view()->search());
  // The palette's own field taking the keyboard kept it open.
  EXPECT_EQ(page.pickers.editorCommands(), &palette);
}

TEST(CommandPalette, FiltersWithTheMatcherAndClampsItsArrows) {
  PickersPage page(twoParagraphs());
  page.live.caretAt(2);
  EditorCommandController& palette = openPalette(page);
  typeInSearch(palette, "h2");
  ASSERT_EQ(palette.results().size(), 1u);
  EXPECT_EQ(palette.results()[0].title, "Heading 2");
  // A single result leaves Up nowhere to go: the index stays 0 and neither wraps nor turns
  // negative.
  keyInSearch(palette, Qt::Key_Up);
  EXPECT_EQ(palette.selectedIndex(), 0);
  typeInSearch(palette, "move");
  const int last = static_cast<int>(palette.results().size()) - 1;
  // Starting from the first row, the first presses reach the last row and the remaining three push
  // against the end. With 4 results, last is 3 and Down is pressed 6 times.
  for (int i = 0; i < last + 3; ++i) keyInSearch(palette, Qt::Key_Down);
  EXPECT_EQ(palette.selectedIndex(), last);
  EXPECT_EQ(palette.lastAnnouncement(), palette.results().back().title);
  typeInSearch(palette, "zzzzqq");
  EXPECT_TRUE(palette.results().empty());
  EXPECT_FALSE(palette.view()->empty()->isHidden());
  EXPECT_EQ(palette.view()->empty()->text(), "No matches");
  // Return with nothing selected must neither act nor close the palette.
  keyInSearch(palette, Qt::Key_Return);
  EXPECT_EQ(page.pickers.editorCommands(), &palette);
}

TEST(CommandPalette, EscapeReturnsFromASubPageThenCloses) {
  PickersPage page(twoParagraphs());
  page.live.caretAt(2);
  page.controls.showEditorCommands("p1", EditorCommandPage::actions, std::nullopt);
  drainEvents();
  EditorCommandController* palette = page.pickers.editorCommands();
  ASSERT_NE(palette, nullptr);
  // The block has text, so the requested page is kept as the root. The empty paragraph in the next
  // test is sent elsewhere.
  EXPECT_EQ(palette->root(), PalettePage::actions);
  typeInSearch(*palette, "turn into");
  ASSERT_FALSE(palette->results().empty());
  EXPECT_EQ(palette->results()[0].title, "Turn into…");
  // "Turn into…" leads to a sub-page instead of acting, so the palette stays open. The search is
  // cleared, or "turn into" would go on to filter the kinds.
  keyInSearch(*palette, Qt::Key_Return);
  EXPECT_EQ(palette->page(), PalettePage::types);
  EXPECT_EQ(palette->view()->heading()->text(), "Turn into");
  EXPECT_FALSE(palette->view()->backButton()->isHidden());
  EXPECT_TRUE(palette->view()->search()->text().isEmpty());
  typeInSearch(*palette, "quote");
  // Escape is pressed with "quote" still in the field: it goes straight back a page, and the text
  // is dropped along with the sub-page.
  keyInSearch(*palette, Qt::Key_Escape);
  EXPECT_EQ(palette->page(), PalettePage::actions);
  EXPECT_TRUE(palette->view()->search()->text().isEmpty());
  EXPECT_TRUE(palette->view()->backButton()->isHidden());
  // On the root page there is nothing to return to, so the same key closes the palette and hands
  // the keyboard back to the editor.
  keyInSearch(*palette, Qt::Key_Escape);
  EXPECT_EQ(page.pickers.editorCommands(), nullptr);
  EXPECT_TRUE(page.view().hasFocus() || QApplication::focusWidget() == &page.view());
}

TEST(CommandPalette, AnEmptyParagraphOpensOnItsKinds) {
  PickersPage page(twoParagraphs());
  page.controls.showEditorCommands("p2", EditorCommandPage::actions, std::nullopt);
  drainEvents();
  EditorCommandController* palette = page.pickers.editorCommands();
  ASSERT_NE(palette, nullptr);
  // The actions page was asked for, but the kinds become the root itself and not a sub-page of the
  // actions.
  EXPECT_EQ(palette->root(), PalettePage::types);
  EXPECT_EQ(palette->results().size(), 21u);
  // A kind chosen there turns the block, in one step.
  typeInSearch(*palette, "quote");
  // Counted after opening and typing, so the one extra step found below belongs to the choice
  // alone.
  const std::size_t steps = page.live.steps();
  keyInSearch(*palette, Qt::Key_Return);
  EXPECT_EQ(page.pickers.editorCommands(), nullptr);
  page.live.settle();
  EXPECT_EQ(page.live.stored()[1].kind, BlockKind::quote);
  EXPECT_EQ(page.live.steps(), steps + 1);
}

TEST(CommandPalette, BoldOnAnUnselectedBlockBoldsTheWholeBlock) {
  PickersPage page(twoParagraphs());
  // Formatting that followed the caret would land in p2, so the mark found on p1 proves the
  // palette acts on the block it was opened for.
  page.live.caretAt(page.live.shownText().size()); // the caret in the other block
  page.controls.showEditorCommands("p1", EditorCommandPage::commands, std::nullopt);
  drainEvents();
  EditorCommandController* palette = page.pickers.editorCommands();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->scopeText(), QStringLiteral("1 block \u00B7 Whole block"));
  typeInSearch(*palette, "bold");
  ASSERT_FALSE(palette->results().empty());
  EXPECT_EQ(palette->results()[0].title, "Bold");
  keyInSearch(*palette, Qt::Key_Return);
  page.live.settle();
  const Block stored = page.live.stored()[0];
  // One mark has to span the entire text: "Alpha words" gives start 0 and length 11.
  ASSERT_EQ(stored.marks.size(), 1u);
  EXPECT_TRUE(stored.marks[0].bold);
  EXPECT_EQ(stored.marks[0].start, 0);
  EXPECT_EQ(stored.marks[0].length, stored.text.size());
}

TEST(CommandPalette, AStaleChoiceClosesWithoutActing) {
  PickersPage page(twoParagraphs());
  page.live.caretAt(2);
  EditorCommandController& palette = openPalette(page);
  typeInSearch(palette, "bold");
  // The thought changes elsewhere while the palette is open.
  Archive next = page.live.store->archive();
  // Replaces the block in the store directly, so the palette's captured copy of p1 no longer
  // agrees with it.
  next.collection.blocks.set("p1", paragraph("p1", "Changed elsewhere"));
  page.live.store->setArchive(next);
  page.live.settle();
  // Asked for again because the palette may have closed by itself when the block changed. Both
  // outcomes are accepted, but one that is still open must list nothing and close on a choice
  // without acting.
  EditorCommandController* still = page.pickers.editorCommands();
  if (still) {
    EXPECT_FALSE(still->canAct());
    EXPECT_TRUE(still->items(PalettePage::commands).empty());
    // The list is empty by now, so the command is passed straight to the controller to reach its
    // own refusal.
    still->choose(PaletteCommand::ofFormat(EditorFormattingCommand::bold));
    EXPECT_EQ(page.pickers.editorCommands(), nullptr);
  }
  EXPECT_TRUE(page.live.stored()[0].marks.empty());
}

TEST(CommandPalette, AnEditSinceOpeningEmptiesEveryPageAndRefusesEveryCommand) {
  PickersPage page(twoParagraphs());
  page.live.caretAt(2);
  // Made as the menus' check makes it: captured, not shown.
  EditorCommandController palette(page.view(), "p1", PalettePage::actions, std::nullopt, true, PickerLook{},
                                  PaletteServices{});
  // Shows that the palette could act before the edit, so the refusals below come from the edit and
  // not from how it was built.
  EXPECT_TRUE(palette.canAct());
  EXPECT_FALSE(palette.items(PalettePage::actions).empty());
  commitBlock(page, paragraph("p1", "Changed elsewhere"));
  EXPECT_FALSE(palette.canAct());
  for (const PalettePage each : {PalettePage::actions, PalettePage::types, PalettePage::insert,
                                 PalettePage::destinations, PalettePage::commands})
    EXPECT_TRUE(palette.items(each).empty());
  // Bypasses the empty lists. Had the command run, there would be three blocks instead of two.
  palette.choose(PaletteCommand::plain(PaletteCommand::Kind::duplicate));
  page.live.settle();
  EXPECT_EQ(page.live.stored().size(), 2u);
}

// Low in a block taller than the window, Ctrl+Shift+P opens the palette at
// the caret's line (the block's first line is far out of view), and what is
// typed next goes to its search field, not into the block.
TEST(CommandPalette, OpensAtTheCaretsLineLowInALongBlock) {
  // Each cell's text names its row and column, so searching for "r140c1" finds exactly one place
  // to put the caret.
  std::vector<std::vector<QString>> rows;
  for (int row = 0; row < 150; ++row)
    rows.push_back(
        {QStringLiteral("r%1c0").arg(row), QStringLiteral("r%1c1").arg(row), QStringLiteral("r%1c2").arg(row)});
  const Block table = Block::make("T", BlockKind::table, "", {}, false, 0, rows);
  // The repeated words never contain "end", so the search for it lands on the last line, after 600
  // × 23 = 13800 characters.
  const Block long_ = paragraph("L", QStringLiteral("the tide turns at dawn ").repeated(600) + QStringLiteral("end"));
  struct Case {
    const char* name;
    Block block;
    QString caretAfter;
  };
  const Case cases[] = {{"row 140 of a table of 150", table, QStringLiteral("r140c1")},
                        {"the last line of a paragraph of many lines", long_, QStringLiteral("end")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickersPage page({paragraph("p1", "Above"), c.block, paragraph("p2", "")});
    page.view().setFocus();
    // indexOf gives where the text starts, and adding its length puts the caret just behind it.
    page.live.caretAt(page.live.shownText().indexOf(c.caretAfter) + c.caretAfter.size());
    page.view().ensureCursorVisible();
    drainEvents();
    // Guards the premise: if the view had not scrolled, a palette placed by the block's first line
    // could pass as well.
    ASSERT_GT(page.view().verticalScrollBar()->value(), 0) << "the block's first line is out of view";
    page.key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EditorCommandController* palette = page.pickers.editorCommands();
    ASSERT_NE(palette, nullptr) << "the palette closed at once";
    ASSERT_TRUE(palette->view() && palette->view()->isVisible());

    // Right under the caret's line, or right above it.
    QWidget* window = page.live.window.get();
    // The caret's rectangle is relative to the viewport and the palette's to itself, so both are
    // mapped into the window before they are compared.
    const QRect caret = page.view().cursorRect().translated(page.view().viewport()->mapTo(window, QPoint(0, 0)));
    const QRect shown(palette->view()->mapTo(window, QPoint(0, 0)), palette->view()->size());
    // Either side will do, with up to 10 pixels between the edges: for a caret ending at 300, a
    // palette starting anywhere from 290 to 310 counts as below.
    const bool below = std::abs(shown.top() - caret.bottom()) <= 10;
    const bool above = std::abs(shown.bottom() - caret.top()) <= 10;
    EXPECT_TRUE(below || above) << "the caret's line spans " << caret.top() << "-" << caret.bottom() << ", the palette "
                                << shown.top() << "-" << shown.bottom();

    const std::vector<Block> before = page.live.stored();
    // Typed into whichever widget holds the focus, not into the search field by name, so a palette
    // that failed to take the keyboard is caught.
    keyClicks(QApplication::focusWidget(), QStringLiteral("bold"));
    drainEvents();
    EXPECT_EQ(palette->view()->search()->text(), "bold");
    EXPECT_EQ(page.pickers.editorCommands(), palette);
    // Pending edits must reach the store first, or words typed into the block could be missed by
    // the comparison.
    page.live.settle();
    EXPECT_EQ(page.live.stored(), before) << "the words went into the block";
  }
}

TEST(CommandPalette, AClickIntoTheTextClosesIt) {
  PickersPage page(twoParagraphs());
  page.live.caretAt(2);
  openPalette(page);
  // The viewport, not the text view around it, is the widget that receives mouse presses.
  clickAt(page.view().viewport(), QPoint(200, 60));
  EXPECT_EQ(page.pickers.editorCommands(), nullptr);
}

// The menus ask whether a palette would list anything on every change; the
// probe that answers keeps no copy of the blocks, yet answers as a palette
// opened then: for every block of every kind, its own selection and a
// selection of several, on every page, writable or read-only, with input-
// method text marked or not, and after the library moved behind the editor.
TEST(CommandPalette, TheMenusProbeAnswersAsAPaletteOpenedThen) {
  // Ids run from K0 to K7, numbered by how many blocks came before.
  std::vector<Block> blocks;
  for (const BlockKind kind : {BlockKind::paragraph, BlockKind::heading1, BlockKind::todo, BlockKind::bullet,
                               BlockKind::code, BlockKind::toggle, BlockKind::quote, BlockKind::divider})
    blocks.push_back(Block::make(QStringLiteral("K%1").arg(blocks.size()), kind, QStringLiteral("text")));
  PickersPage page(blocks);
  const auto compare = [&](const char* state) {
    // The blocks are read afresh on each call. Every block is tried alone and together with K0;
    // for K0 itself the second selection names the same id twice, so duplicates are covered too.
    for (const Block& block : page.live.coordinator().lastBlocks())
      for (const std::vector<QString>& selection :
           {std::vector<QString>{block.id}, std::vector<QString>{block.id, QStringLiteral("K0")}})
        for (const PalettePage shown : {PalettePage::actions, PalettePage::types, PalettePage::commands}) {
          // Built anew for each combination, so it captures the editor's state at this moment,
          // which is what the probe has to reproduce.
          const EditorCommandController opened(page.view(), block.id, shown, selection, false, PickerLook{},
                                               PaletteServices{});
          // The palette is asked for the page it reports being on, not the one requested, because
          // opening may choose another.
          EXPECT_EQ(EditorCommandController::offers(page.view(), block.id, shown, selection),
                    !opened.items(opened.page()).empty())
              << state << ", " << block.id.toStdString() << ", page " << static_cast<int>(shown);
        }
  };
  compare("writable");
  page.view().setReadOnly(true);
  compare("read-only");
  // Undone before the next state, so that composing is compared in a writable editor.
  page.view().setReadOnly(false);
  sendPreedit(page.live.view(), QStringLiteral("ka"));
  compare("composing");
  // An empty commit ends the composition without adding text to the block.
  sendCommit(page.live.view(), QString());
  drainEvents();
  // Comes last because nothing afterwards undoes it: the changed block is committed to the library
  // while the editor still holds the earlier text.
  Block moved = page.live.coordinator().lastBlocks().front();
  moved.text = QStringLiteral("changed elsewhere");
  commitBlock(page, moved);
  compare("behind the library");
}

} // namespace
} // namespace velmora::testing

/*
 * Drives the slash command picker through a live offscreen editor. The tests lay out blocks, place
 * the caret, type a slash, then read the controller, its view and the stored blocks. A null
 * slashCommands() means that no picker is open, so the tests ask for it again after an act that
 * should close it instead of using the pointer they held. Typing only drains events; settle()
 * comes before the stored blocks are read.
 */
#include "PickersFixture.h"

#include "Velmora/pickers/views/PickerRow.h"
#include "Velmora/pickers/views/SlashCommandController.h"
#include "Velmora/pickers/views/SlashCommandView.h"

#include "core/model/Block.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

std::vector<Block> emptyParagraphAfterText() {
  return {paragraph("p1", "First line"), paragraph("p2", "")};
}

// The caret at the start of the empty paragraph, then "/".
void openOnEmptyParagraph(PickersPage& page) {
  // "First line" has 10 characters, so 11 past its start steps over the break and lands in the
  // empty paragraph.
  page.live.caretAt(page.live.shownText().indexOf(u"First line") + 11);
  page.type(QStringLiteral("/"));
}

TEST(SlashCommandPicker, SlashInAnEmptyParagraphListsEveryKind) {
  PickersPage page(emptyParagraphAfterText());
  openOnEmptyParagraph(page);
  SlashCommandController* picker = page.pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  SlashCommandView* view = picker->view();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  // The list belongs to the window, not to the text view, so its geometry is in window
  // coordinates; the placement tests below compare it on that basis.
  EXPECT_EQ(view->parentWidget(), page.view().window());
  ASSERT_EQ(view->rows().size(), 21u);
  EXPECT_EQ(view->rows()[0]->text(), "Text");
  EXPECT_TRUE(view->rows()[0]->chosen());
  EXPECT_EQ(view->hint()->text(), "Type to filter");
  EXPECT_EQ(view->width(), 296);
  // 21 rows of 38 plus 68 make 866. This is a ceiling, since the view may be shorter than its
  // whole list.
  EXPECT_LE(view->height(), 21 * 38 + 68);
  EXPECT_EQ(picker->lastAnnouncement(), "Text, 1 of 21");
  // The caret stays in the editor.
  EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
}

TEST(SlashCommandPicker, TypingFiltersAndReturnTurnsTheBlockInOneStep) {
  PickersPage page(emptyParagraphAfterText());
  openOnEmptyParagraph(page);
  page.type(QStringLiteral("h2"));
  SlashCommandController* picker = page.pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->view()->rows().size(), 1u);
  EXPECT_EQ(picker->view()->rows()[0]->text(), "Heading 2");
  EXPECT_EQ(picker->view()->hint()->text(), "1 result");

  // Counted after the filter was typed, so the comparison below measures what Return adds and
  // nothing earlier.
  const std::size_t steps = page.live.steps();
  page.key(Qt::Key_Return);
  EXPECT_EQ(page.pickers.slashCommands(), nullptr);
  page.live.settle();
  ASSERT_EQ(page.live.stored().size(), 2u);
  EXPECT_EQ(page.live.stored()[1].kind, BlockKind::heading2);
  // The typed "/h2" must be gone from the block, and its removal shares the single history step
  // with the change of kind.
  EXPECT_EQ(page.live.stored()[1].text, "");
  EXPECT_EQ(page.live.steps(), steps + 1);
  EXPECT_EQ(page.live.newestStep().label, "Turn into heading 2");
}

TEST(SlashCommandPicker, NothingMatchingLetsReturnReachTheEditor) {
  PickersPage page(emptyParagraphAfterText());
  openOnEmptyParagraph(page);
  page.type(QStringLiteral("-"));
  SlashCommandController* picker = page.pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  // No rows is not the same as closed: the controller stays, and the view shows its message in
  // place of the list.
  EXPECT_TRUE(picker->view()->rows().empty());
  EXPECT_FALSE(picker->view()->empty()->isHidden());
  EXPECT_EQ(picker->view()->empty()->text(), "No matching blocks");
  EXPECT_EQ(picker->view()->footer()->text(), QStringLiteral("Keep typing to filter \u00B7 esc to dismiss"));

  // With no row to choose, one Return does two things: it closes the picker and still splits the
  // paragraph, leaving the typed text as it was.
  page.key(Qt::Key_Return);
  EXPECT_EQ(page.pickers.slashCommands(), nullptr);
  page.live.settle();
  // The Return made a new paragraph after "/-".
  ASSERT_EQ(page.live.stored().size(), 3u);
  EXPECT_EQ(page.live.stored()[1].text, "/-");
}

TEST(SlashCommandPicker, ArrowsClampAtBothEnds) {
  PickersPage page(emptyParagraphAfterText());
  openOnEmptyParagraph(page);
  SlashCommandController* picker = page.pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  // The first row is chosen on opening, so Up has nowhere to go and must not wrap to the last row.
  page.key(Qt::Key_Up);
  EXPECT_EQ(picker->selection().selected, BlockKind::paragraph);
  page.key(Qt::Key_Down);
  EXPECT_EQ(picker->lastAnnouncement(), "Heading 1, 2 of 21");
  // With the Down above this makes 26 presses where 20 reach the last of 21 rows. A selection that
  // wrapped would end on the sixth row instead.
  for (int i = 0; i < 25; ++i) page.key(Qt::Key_Down);
  EXPECT_EQ(picker->selection().selected, BlockKind::contents);
  EXPECT_TRUE(picker->view()->rows().back()->chosen());
  EXPECT_EQ(page.pickers.slashCommands(), picker);
}

TEST(SlashCommandPicker, ClickingARowChoosesItsKind) {
  PickersPage page(emptyParagraphAfterText());
  openOnEmptyParagraph(page);
  page.type(QStringLiteral("head"));
  SlashCommandView* view = page.pickers.slashCommands()->view();
  ASSERT_EQ(view->rows().size(), 3u);
  PickerRow* third = view->rows()[2];
  // The click goes to the row widget itself, at its own centre, so the editor sees no mouse event
  // that could count as a click outside.
  clickAt(third, third->rect().center());
  EXPECT_EQ(page.pickers.slashCommands(), nullptr);
  page.live.settle();
  EXPECT_EQ(page.live.stored()[1].kind, BlockKind::heading3);
}

// Each case opens the picker on a fresh page, does one thing and expects the picker to be gone.
// The 80 character case pairs with the check after the loop: 80 characters after the slash close
// it, 79 do not.
TEST(SlashCommandPicker, ClosesWhenTheSlashCommandEnds) {
  const struct {
    const char* what;
    std::function<void(PickersPage&)> act;
  } cases[] = {
      {"Escape", [](PickersPage& p) { p.key(Qt::Key_Escape); }},
      {"the slash deleted", [](PickersPage& p) { p.key(Qt::Key_Backspace); }},
      {"a second slash", [](PickersPage& p) { p.type(QStringLiteral("a/")); }},
      {"more than 80 characters", [](PickersPage& p) { p.type(QString(80, u'a')); }},
      {"the caret in another block", [](PickersPage& p) { p.live.caretAt(2); }},
      {"a click outside", [](PickersPage& p) { clickAt(p.view().viewport(), QPoint(5, 5)); }},
      {"every pop-up dismissed", [](PickersPage& p) { p.view().dismissAllCommands(); }},
      {"its block rewritten elsewhere",
       [](PickersPage& p) {
         // The commit goes through the store and not the editor, replacing the "/" in p2; settle()
         // lets the editor take up the new text before the check.
         commitBlock(p, paragraph("p2", "words"));
         p.live.settle();
       }},
  };
  for (const auto& c : cases) {
    PickersPage page(emptyParagraphAfterText());
    openOnEmptyParagraph(page);
    // Without this a picker that never opened would pass the check for null below.
    ASSERT_NE(page.pickers.slashCommands(), nullptr) << c.what;
    c.act(page);
    EXPECT_EQ(page.pickers.slashCommands(), nullptr) << c.what;
  }
  // 79 characters after the slash still read as a command.
  PickersPage page(emptyParagraphAfterText());
  openOnEmptyParagraph(page);
  page.type(QString(79, u'a'));
  EXPECT_NE(page.pickers.slashCommands(), nullptr);
}

TEST(SlashCommandPicker, NearTheWindowsBottomItOpensAboveAndClosesWhenItsLineScrollsAway) {
  // Sixty lines and an empty last paragraph make the page long enough to scroll, with the slash
  // typed at its very end.
  std::vector<Block> blocks;
  for (int i = 0; i < 60; ++i)
    blocks.push_back(paragraph(QStringLiteral("p%1").arg(i), QStringLiteral("Line %1").arg(i)));
  blocks.push_back(paragraph("last", ""));
  PickersPage page(blocks);
  page.live.caretAt(page.live.shownText().size());
  page.view().ensureCursorVisible();
  drainEvents();
  page.type(QStringLiteral("/"));
  SlashCommandController* picker = page.pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->above(), true);
  // cursorRect() is in viewport coordinates while the picker's geometry is in the window's, so the
  // point is mapped before the two are compared.
  const QRect line = page.view().cursorRect();
  const QPoint lineTop = page.view().viewport()->mapTo(page.view().window(), line.topLeft());
  EXPECT_LE(picker->view()->geometry().bottom(), lineTop.y());
  // Narrowing the list keeps the side chosen at opening.
  page.type(QStringLiteral("h1"));
  ASSERT_EQ(page.pickers.slashCommands(), picker);
  EXPECT_EQ(picker->above(), true);
  // The slash's line scrolled out of sight closes the picker.
  page.view().verticalScrollBar()->setValue(0);
  drainEvents();
  EXPECT_EQ(page.pickers.slashCommands(), nullptr);
}

TEST(SlashCommandPicker, OpenedLowOnThePageItLeavesTheMenuBarUncovered) {
  std::vector<Block> blocks;
  for (int i = 0; i < 60; ++i)
    blocks.push_back(paragraph(QStringLiteral("p%1").arg(i), QStringLiteral("Line %1").arg(i)));
  blocks.push_back(paragraph("last", ""));
  // The page in a main window, under its menu bar.
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("File"));
  // The main window owns its central widget and deletes it, so nothing here does.
  auto* content = new QWidget;
  window.setCentralWidget(content);
  window.resize(900, 600);
  EditorControls controls;
  EditorPickers pickers{controls};
  LiveEditor live(blocks);
  live.editor = std::make_unique<BlockEditor>(*live.store, live.thought, BlockEditorOptions{}, content, controls);
  controls.attach(live.view());
  window.show();
  drainEvents();
  // Done after the window is shown, when the layout has given the content its size under the menu
  // bar; before that its rect would not be the final one.
  live.view()->setGeometry(content->rect());
  live.caretAt(live.shownText().size());
  live.view()->ensureCursorVisible();
  drainEvents();
  keyClicks(live.view(), QStringLiteral("/"));
  drainEvents();
  SlashCommandController* picker = pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->above(), true);
  // Both geometries are relative to the window, so this keeps the list at least 8 below the menu
  // bar's lower edge.
  EXPECT_GE(picker->view()->geometry().top(), content->geometry().top() + 8);
  // Guards against meeting the bound above by shrinking the list to almost nothing.
  EXPECT_GT(picker->view()->height(), 100);
  // Ends the editor while the store, controls, pickers and window it was built with still exist.
  live.editor.reset();
}

// Typing on an embedded element goes into a new paragraph after it: a slash
// typed there starts a command in that paragraph.
TEST(SlashCommandPicker, ASlashTypedOnAnEmbeddedElementOpensInTheParagraphAfterIt) {
  PickersPage page({paragraph("p1", "First line"), Block::make("eq", BlockKind::equation, "x^2")});
  page.live.caretAt(page.live.shownText().indexOf(u"First line") + 11);
  // Confirms that the offset, the same as for an empty paragraph, put the caret on the equation
  // before anything is typed.
  ASSERT_EQ(page.live.coordinator().currentID(), QStringLiteral("eq"));
  page.type(QStringLiteral("/callo"));
  SlashCommandController* picker = page.pickers.slashCommands();
  ASSERT_NE(picker, nullptr);
  EXPECT_NE(picker->blockID(), QStringLiteral("eq"));
  ASSERT_EQ(picker->view()->rows().size(), 1u);
  EXPECT_EQ(picker->view()->rows()[0]->text(), "Callout");
  page.key(Qt::Key_Return);
  page.live.settle();
  const std::vector<Block> stored = page.live.stored();
  // The equation is untouched: the slash made a third block, and Return turned that one into the
  // callout.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[1].kind, BlockKind::equation);
  EXPECT_EQ(stored[2].kind, BlockKind::callout);
  EXPECT_EQ(stored[2].text, "");
}

// Each case breaks one condition for opening, then types a slash: the kind of block, its being
// empty, a collapsed caret, and no composition under way.
TEST(SlashCommandPicker, OpensOnlyInAnEmptyTextBlockWithACollapsedCaret) {
  const struct {
    const char* what;
    std::vector<Block> blocks;
    std::function<void(PickersPage&)> before;
  } cases[] = {
      {"a code block", {Block::make("c", BlockKind::code, "")}, {}},
      {"a block with text", {paragraph("p", "words")}, [](PickersPage& p) { p.live.caretAt(5); }},
      {"a selection",
       {paragraph("p", "words")},
       [](PickersPage& p) {
         p.live.coordinator().setSelectedRange({0, 5});
       }},
      {"an input method composing", {paragraph("p", "")}, [](PickersPage& p) { sendPreedit(&p.view(), "ka"); }},
  };
  for (const auto& c : cases) {
    PickersPage page(c.blocks);
    // The code block case needs no preparation and leaves this empty; calling an empty
    // std::function would throw.
    if (c.before) c.before(page);
    page.type(QStringLiteral("/"));
    EXPECT_EQ(page.pickers.slashCommands(), nullptr) << c.what;
  }
}

} // namespace
} // namespace velmora::testing

// The composer driven like a user: typing and Return add a task and leave
// the field empty and focused, Shift+Return grows the field then scrolls,
// Escape closes keeping the draft, an input method's Return does nothing of
// the composer's, and "Outside this workspace" lifts the list's limit.
#include "TaskComposeFixture.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/store/DestinationContexts.h"
#include "Velmora/store/ThoughtRenaming.h"
#include "Velmora/tasks/views/compose/TaskCaptureField.h"
#include "Velmora/tasks/views/compose/TaskComposer.h"

#include "core/model/ContentSize.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

using namespace velmora;
using namespace velmora::testing;

namespace task_composer_test {

// Drives a real TaskComposer with synthetic key, clipboard, wheel and input method events, then
// compares what the field shows with what the session and the stored collection hold. A test
// prepares the session if it needs a limit or a draft, calls open(), acts, and usually calls
// settle() before checking results that arrive later. The helpers field() and menuEntry() read the
// composer pointer unchecked, so open() must come first. Text travels from the field to the
// session's draft, and on Return from there into a new block, which ends up selected.
class TaskComposerTest : public ComposeTest {
protected:
  void SetUp() override {
    ComposeTest::SetUp();
    session().setComposing(true);
  }
  // The window is the composer's parent and so owns it, which is why no test deletes it. The
  // height of 300 leaves room for a field grown to its limit of 128.
  TaskComposer& open() {
    composer = new TaskComposer(store(), session(), Appearance::light, window.get());
    composer->setGeometry(0, 0, 700, 300);
    composer->show();
    settle();
    return *composer;
  }
  TaskCaptureField& field() { return *composer->field(); }
  // Finds the entry by object name and gives null when there is none, so tests assert on the
  // result where its presence is in question. The lookup is made afresh on each call and therefore
  // follows a menu that was rebuilt.
  QAction* menuEntry(const QString& name) { return composer->destinationMenu()->findChild<QAction*>(name); }
  TaskComposer* composer = nullptr;
};

TEST_F(TaskComposerTest, ReturnAddsTheTaskAndLeavesTheFieldEmptyAndFocused) {
  open();
  ASSERT_TRUE(field().hasFocus());
  EXPECT_FALSE(composer->addButton()->isEnabled()) << "empty draft";
  QTest::keyClicks(&field(), "buy bread");
  EXPECT_EQ(session().draft(), composeText("buy bread"));
  EXPECT_TRUE(composer->addButton()->isEnabled());
  QTest::keyClick(&field(), Qt::Key_Return);
  settle();

  EXPECT_EQ(lastTaskLabel(), composeText("New task"));
  // The id of the new block is generated, so the test learns it from the selection, which adding
  // the task has moved to that block.
  const QString made = *session().state().selected.begin();
  EXPECT_EQ(collection().blocks.find(made)->text, composeText("buy bread"));
  EXPECT_TRUE(field().draft().isEmpty());
  EXPECT_TRUE(session().draft().isEmpty());
  EXPECT_TRUE(field().hasFocus());
  EXPECT_TRUE(session().composing()) << "stays open for the next task";
  EXPECT_FALSE(field().document()->isUndoAvailable()) << "field undo never brings the added task back";
}

// A task's wording is one paragraph: a paste keeps what fits, typing stops
// at the limit, and the task added is never longer.
TEST_F(TaskComposerTest, APasteOrTypingNeverTakesTheWordingPastTheParagraphLimit) {
  open();
  QTest::keyClicks(&field(), "call ");
  // Five characters are already typed, so the clipboard text must be cut to the limit less five.
  // The paste is shortened, not refused.
  QApplication::clipboard()->setText(QString(300'000, u'y'));
  field().paste();
  EXPECT_EQ(field().draft().size(), contentSize::kLongestParagraph);
  EXPECT_TRUE(field().draft().startsWith(u"call y"));
  QTest::keyClicks(&field(), "z");
  EXPECT_EQ(field().draft().size(), contentSize::kLongestParagraph) << "typing stops at the limit";
  // Backspace frees exactly one place, which the next "z" takes. The ending "yz" shows that the
  // earlier "z" left no trace and that reaching the limit does not lock the field.
  QTest::keyClick(&field(), Qt::Key_Backspace);
  QTest::keyClicks(&field(), "z");
  EXPECT_TRUE(field().draft().endsWith(u"yz")) << "with room again, typing goes on";
  QTest::keyClick(&field(), Qt::Key_Return);
  settle();
  const QString made = *session().state().selected.begin();
  EXPECT_EQ(collection().blocks.find(made)->text.size(), contentSize::kLongestParagraph);
}

TEST_F(TaskComposerTest, BlankDraftsAndModifiedReturnsAddNothing) {
  open();
  // A full copy of the collection, so the comparison at the end also catches a changed or removed
  // block, not just an added one.
  const Collection before = collection();
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
  };
  // Two spaces make a draft that is blank without being empty, so an emptiness check alone would
  // let the next Return add a task.
  QTest::keyClicks(&field(), "  ");
  QTest::keyClick(&field(), Qt::Key_Return);
  // Ctrl+Shift is in the list because Shift alone does break the line: a handler that merely
  // tested for Shift would fail here.
  for (const Case& c : {Case{"Ctrl", Qt::ControlModifier}, Case{"Alt", Qt::AltModifier},
                        Case{"Ctrl+Shift", Qt::ControlModifier | Qt::ShiftModifier}}) {
    QTest::keyClick(&field(), Qt::Key_Return, c.modifiers);
    EXPECT_EQ(field().draft(), composeText("  ")) << c.name << " is no line break";
  }
  // Tab comes last because it takes the focus away from the field.
  QTest::keyClick(&field(), Qt::Key_Tab);
  EXPECT_FALSE(field().draft().contains(QLatin1Char('\t'))) << "Tab moves the focus";
  settle();
  EXPECT_EQ(collection(), before);
  EXPECT_TRUE(lastTaskLabel().isEmpty());
}

TEST_F(TaskComposerTest, ShiftReturnGrowsTheFieldUpToItsLimitThenScrolls) {
  open();
  EXPECT_EQ(composer->fieldHeight(), 32);
  QTest::keyClicks(&field(), "one");
  // Starts with the height of one line, so heights[n] is the height after n line breaks and the
  // finished list has eleven entries.
  std::vector<double> heights{composer->fieldHeight()};
  for (int line = 0; line < 10; ++line) {
    QTest::keyClick(&field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&field(), "more");
    settle();
    heights.push_back(composer->fieldHeight());
  }
  EXPECT_EQ(field().draft().count(QChar(0x2028)), 10) << "line separators inside the one task";
  // Equal neighbours count as sorted, which is needed because the height stops changing once it
  // has reached 128.
  EXPECT_TRUE(std::ranges::is_sorted(heights));
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_EQ(heights.back(), 128);
  EXPECT_EQ(field().height(), 128);
  EXPECT_GT(field().verticalScrollBar()->maximum(), 0) << "taller text scrolls";

  field().selectAll();
  QTest::keyClick(&field(), Qt::Key_Backspace);
  settle();
  EXPECT_EQ(composer->fieldHeight(), 32) << "never below one line";
}

// While the field grows to fit its lines nothing in it scrolls: no scroll
// bar shows, and a notch of the wheel leaves the first line in sight.
TEST_F(TaskComposerTest, AFieldThatFitsItsLinesShowsNoScrollBarAndKeepsItsFirstLine) {
  open();
  QTest::keyClicks(&field(), "L1");
  for (int line = 2; line <= 4; ++line) {
    QTest::keyClick(&field(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&field(), QStringLiteral("L%1").arg(line));
    settle();
    // At 128 scrolling would be right, so the checks below mean something only while the field is
    // still under that height.
    ASSERT_LT(composer->fieldHeight(), 128) << line;
    // A loose lower bound that does not depend on the font: two lines must exceed 32, three 44 and
    // four 56.
    EXPECT_GT(field().height(), 32 + (line - 2) * 12) << line << " lines: the field grew";
    QScrollBar* bar = field().verticalScrollBar();
    EXPECT_FALSE(bar->isVisible()) << line << " lines";
    EXPECT_EQ(bar->maximum(), 0) << line << " lines";
    const QPoint inside = field().viewport()->rect().center();
    // An angle delta of -120 is one wheel step downwards. It is sent to the viewport because that
    // is the widget of a scroll area that receives wheel events.
    QWheelEvent notch(inside, field().viewport()->mapToGlobal(inside), QPoint(0, 0), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field().viewport(), &notch);
    settle();
    EXPECT_EQ(bar->value(), 0) << line << " lines";
    // A new cursor stands at position 0, and cursorRect answers in viewport coordinates, so a
    // negative top would mean that the first line had scrolled out of sight.
    QTextCursor first(field().document());
    EXPECT_GE(field().cursorRect(first).top(), 0) << line << " lines: the first line is in sight";
    QTextCursor last(field().document());
    last.movePosition(QTextCursor::End);
    EXPECT_LE(field().cursorRect(last).bottom(), field().viewport()->height()) << line << " lines: and the last";
  }
}

// The lines of a task typed over several stand 5 px further apart than the
// font's own spacing, as the window draws them; one line still makes a
// field 32 high, and the lines' field shows all of them without scrolling.
TEST_F(TaskComposerTest, ItsLinesStandFivePixelsApartBeyondTheFontsSpacing) {
  open();
  EXPECT_EQ(composer->fieldHeight(), 32);
  // A capital H has ink from its top to its foot without a gap, so each line gives one unbroken
  // run of inked rows. A letter with a separate dot would be counted twice.
  QTest::keyClicks(&field(), "HH");
  QTest::keyClick(&field(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(&field(), "HH");
  QTest::keyClick(&field(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(&field(), "HH");
  // No caret drawn beside the letters.
  field().clearFocus();
  settle();
  // The rows of the window's picture over the field that hold ink, and the
  // first row of each line's ink.
  const QRect area(field().mapTo(window.get(), QPoint()), field().size());
  const QImage drawn = window->grab(area).toImage();
  std::vector<int> lineTops;
  bool inLine = false;
  for (int y = 0; y < drawn.height(); ++y) {
    bool ink = false;
    // A row counts as inked at its first pixel darker than middle grey, which suits the dark text
    // on a light ground of Appearance::light.
    for (int x = 0; x < drawn.width() && !ink; ++x) ink = qGray(drawn.pixel(x, y)) < 128;
    // Only the step from a blank row to an inked one is a line's top. With ink on rows 8 to 17 and
    // 28 to 37, the tops are 8 and 28.
    if (ink && !inLine) lineTops.push_back(y);
    inLine = ink;
  }
  ASSERT_EQ(lineTops.size(), 3u) << "three lines drawn";
  // The distance from top to top is the font's line spacing plus the extra 5, so a spacing of 15
  // would put the tops 20 apart.
  const int apart = QFontMetrics(field().font()).lineSpacing() + 5;
  EXPECT_EQ(lineTops[1] - lineTops[0], apart);
  EXPECT_EQ(lineTops[2] - lineTops[1], apart);
  EXPECT_EQ(field().verticalScrollBar()->maximum(), 0);
}

TEST_F(TaskComposerTest, EscapeClosesKeepingTheDraftAndTheInputMethodKeepsItsKeys) {
  open();
  const std::uint64_t focus = session().focusToken();
  QTest::keyClicks(&field(), "call");
  QList<QInputMethodEvent::Attribute> attributes;
  // The character is passed as preedit text with nothing committed, which leaves the field in the
  // middle of a composition.
  QInputMethodEvent composing(composeText("\u304B"), attributes);
  QApplication::sendEvent(&field(), &composing);
  ASSERT_TRUE(field().composing());
  QTest::keyClick(&field(), Qt::Key_Return);
  QTest::keyClick(&field(), Qt::Key_Escape);
  settle();
  EXPECT_TRUE(lastTaskLabel().isEmpty()) << "an input method's Return adds nothing";
  EXPECT_TRUE(session().composing()) << "an input method's Escape does not close";
  // The session takes this draft while the field keeps its own text, so the two differ until the
  // composition ends.
  session().setDraft(composeText("from elsewhere"));
  EXPECT_EQ(field().draft(), composeText("call")) << "not written into a composition";

  QInputMethodEvent committed;
  // Committing ends the composition and inserts the character. The field's text then becomes the
  // session's draft again and replaces "from elsewhere", as the last check shows.
  committed.setCommitString(composeText("\u304B"));
  QApplication::sendEvent(&field(), &committed);
  ASSERT_FALSE(field().composing());
  QTest::keyClick(&field(), Qt::Key_Escape);
  EXPECT_FALSE(session().composing());
  EXPECT_GT(session().focusToken(), focus) << "the task list takes the keyboard back";
  EXPECT_EQ(session().draft(), composeText("call\u304B"));
}

TEST_F(TaskComposerTest, AWorkspaceLimitAsksForAThoughtOrLiftsTheLimit) {
  TaskListSnapshot limited = session().state();
  limited.workspaceID = composeText("W");
  session().setState(limited);
  session().setDestination(thoughtNamed("Garden")); // not a card of W: dropped on showing
  // The draft is set before opening so that the missing destination is the one thing left to keep
  // the add button disabled.
  session().setDraft(composeText("water plants"));
  open();
  EXPECT_EQ(session().destination(), std::nullopt);
  EXPECT_TRUE(composer->destinationButton()->isVisible());
  EXPECT_FALSE(composer->addButton()->isEnabled()) << "no destination chosen";
  // Return is a second way to add besides the button, so it has to respect the missing destination
  // as well.
  QTest::keyClick(&field(), Qt::Key_Return);
  EXPECT_TRUE(lastTaskLabel().isEmpty());

  const QString home = thoughtNamed("Home");
  QAction* entry = menuEntry(composeText("task-capture-destination-") + home);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->text(), composeText("Home"));
  entry->trigger();
  EXPECT_EQ(session().destination(), home);
  EXPECT_TRUE(composer->addButton()->isEnabled());

  QAction* outside = menuEntry(composeText("task-capture-outside"));
  ASSERT_TRUE(outside);
  // Lifting the limit also clears the chosen thought. Having no destination stops the add only
  // while a workspace limits the list, so the button stays enabled.
  outside->trigger();
  settle();
  EXPECT_EQ(session().state().workspaceID, std::nullopt);
  EXPECT_EQ(session().destination(), std::nullopt);
  EXPECT_FALSE(composer->destinationButton()->isVisible());
  EXPECT_TRUE(composer->addButton()->isEnabled());
  EXPECT_TRUE(field().hasFocus());
  EXPECT_EQ(field().draft(), composeText("water plants")) << "the text stays";
}

TEST_F(TaskComposerTest, TheChosenThoughtIsNamedAfterEveryRenameAndTheMenuOnlyFollowsTheLibraryAndScope) {
  TaskListSnapshot limited = session().state();
  limited.workspaceID = composeText("W");
  session().setState(limited);
  open();
  const QString home = thoughtNamed("Home");
  menuEntry(composeText("task-capture-destination-") + home)->trigger();
  settle();
  EXPECT_EQ(composer->destinationButton()->text(), composeText("Home  \u25BE"));

  // Typing, a page and a selection change leave the menu as it was made.
  QAction* entry = menuEntry(composeText("task-capture-destination-") + home);
  session().setDraft(composeText("water"));
  session().setPage(TaskListPage::all);
  session().select(composeText("A"), false, false);
  settle();
  // The same pointer as before shows that the menu was not rebuilt. Comparing the texts could not
  // tell a rebuilt menu from an untouched one.
  EXPECT_EQ(menuEntry(composeText("task-capture-destination-") + home), entry);

  // Renamed to the title of another thought: both the button and the menu
  // tell it apart as the whole library's labels do.
  ASSERT_TRUE(renameThought(store(), home, composeText("Garden")));
  settle();
  // The expected label is computed from the whole collection, because "Garden" alone now fits two
  // thoughts and must be told apart.
  const QString told = DestinationContexts::build(collection(), false).thoughtTitle(home, collection());
  EXPECT_NE(told, composeText("Garden"));
  EXPECT_EQ(composer->destinationButton()->text(), told + composeText("  \u25BE"));
  // Looked up again because the rename may have remade the menu's actions, and the earlier pointer
  // must not be used after that.
  entry = menuEntry(composeText("task-capture-destination-") + home);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->text(), told);
  // With a title that no longer clashes, the button goes back to the bare title without the
  // distinguishing part.
  ASSERT_TRUE(renameThought(store(), home, composeText("Hearth")));
  settle();
  EXPECT_EQ(composer->destinationButton()->text(), composeText("Hearth  \u25BE"));
}

} // namespace task_composer_test

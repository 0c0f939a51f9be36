// The code blocks' headers and language picker in a live editor: what the
// header shows and enables, copying, continuing below, and the picker's
// filtering, keys, choice and staleness.
#include "BlockControlsFixture.h"

#include "Velmora/blocks/CodeBlockControls.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/Preferences.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Looks a header up by block id. The result is a pointer that can be null, so tests assert on it
// before using it when a missing header is a likely failure.
CodeBlockHeader* headerOf(const BlockControlsPage& page, const QString& id) {
  return page.blocks->codeControls()->headers().find(id);
}

// Reads the rows from top to bottom, so comparing the result with a list checks the order of the
// matches as well as which ones remain.
QStringList names(const CodeLanguagePicker& picker) {
  QStringList shown;
  for (int row = 0; row < picker.list().count(); ++row) shown << picker.list().item(row)->text();
  return shown;
}

// Checks the pure rules without an editor: how a stored language becomes a title, and where the
// three buttons lie for a given header width.
TEST(CodeHeaderRules, TitlesAndTheLanguageButtonsWidth) {
  struct Title {
    std::optional<QString> stored;
    QString shown;
  };
  // No stored language reads as "Plain text". Aliases resolve whatever their case ("JS" as well as
  // "py"), and a name that is not known is shown exactly as stored.
  for (const Title& c :
       std::vector<Title>{{std::nullopt, "Plain text"}, {"JS", "JavaScript"}, {"py", "Python"}, {"cobol", "cobol"}})
    EXPECT_EQ(CodeHeaderRules::languageTitle(codeOf("C", "x", c.stored)), c.shown);
  EXPECT_EQ(CodeHeaderRules::languageLabel("Rust"), "Code language: Rust");

  struct Width {
    double header, intrinsic, language;
  };
  // The limits apply in order, with the floor of 30 last. For a header of 100 and an intrinsic
  // width of 60, 60 + 4 = 64 is cut to 100 − 88 = 12, then raised to 30.
  for (const Width& c : std::vector<Width>{{600, 20, 54},    // at least 54
                                           {600, 80, 84},    // its own width + 4
                                           {300, 400, 212},  // never past W − 88
                                           {100, 60, 30}}) { // never under 30
    const CodeHeaderRules::Frames frames = CodeHeaderRules::frames(c.header, c.intrinsic);
    // The numbers fit together: at a header width of 300 the language button ends at 16 + 212 =
    // 228, two short of the continue button at 300 − 70 = 230. That one ends at 258, six short of
    // the copy button at 264, which leaves 8 free at the right edge.
    EXPECT_EQ(frames.language, QRectF(16, 4, c.language, 28)) << c.header << " " << c.intrinsic;
    EXPECT_EQ(frames.copy, QRectF(c.header - 36, 4, 28, 28));
    EXPECT_EQ(frames.continueBelow, QRectF(c.header - 70, 4, 28, 28));
  }
}

TEST(CodeBlockControls, AHeaderLiesOverTheTopOfEachCodeBlock) {
  BlockControlsPage page(
      {paragraph("P", "Intro"), codeOf("C", "let x = 1\nlet y = 2", "js"), codeOf("E", {}), paragraph("Z", "after")});
  // Four blocks give two headers: paragraphs get none, while a code block gets one even when it is
  // empty.
  ASSERT_EQ(page.blocks->codeControls()->headers().size(), 2);
  CodeBlockHeader* header = headerOf(page, "C");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->parentWidget(), page.view().viewport());
  // The block's rectangle is in the writing's coordinates, but the header is a child of the
  // viewport, so the scroll offset has to come off before the two can be compared.
  const QRectF body = page.view().codeBlockRect("C")->translated(-page.view().scrollOffset());
  EXPECT_EQ(header->geometry(), QRectF(body.x(), body.y(), body.width(), 38).toRect());
  EXPECT_FALSE(header->isHidden());
  EXPECT_EQ(header->languageButton().text(), "JavaScript");
  EXPECT_EQ(header->languageButton().accessibleName(), "Code language: JavaScript");
  EXPECT_EQ(header->languageButton().toolTip(), "Change code language");
  EXPECT_EQ(header->copyButton().toolTip(), "Copy code");
  EXPECT_TRUE(header->copyButton().isEnabled());
  EXPECT_TRUE(header->continueButton().isEnabled());
  EXPECT_EQ(headerOf(page, "E")->languageButton().text(), "Plain text");
  // An empty code block has no text to put on the clipboard, so only its copy button is checked as
  // disabled.
  EXPECT_FALSE(headerOf(page, "E")->copyButton().isEnabled());

  // A language stored for the block shows at the next refresh.
  page.live().caretAt(page.coordinator().range("Z")->location);
  // The caret is in "Z", so it is the id passed here, not the selection, that picks the block to
  // change.
  page.view().input().tablesAndCode().setCodeLanguage("rust", "C");
  page.refresh();
  EXPECT_EQ(headerOf(page, "C")->languageButton().text(), "Rust");
}

TEST(CodeBlockControls, AReadOnlyLibraryStillCopies) {
  BlockControlsPage page({codeOf("C", "print(1)", "python")});
  // The header was first placed while the library could still be edited. Holding the saving makes
  // it read-only, and the page is settled and refreshed before the buttons are read so that they
  // reflect the new state.
  page.live().store->saving().hold();
  page.live().settle();
  page.refresh();
  CodeBlockHeader* header = headerOf(page, "C");
  ASSERT_TRUE(header);
  EXPECT_FALSE(header->languageButton().isEnabled());
  EXPECT_FALSE(header->continueButton().isEnabled());
  EXPECT_TRUE(header->copyButton().isEnabled());
  // In Qt, click() does nothing on a disabled button, so the clipboard check also proves that the
  // copy button really works here.
  header->copyButton().click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "print(1)");
  // Nor does the picker open.
  page.blocks->codeControls()->showLanguagePicker("C");
  // The call above goes round the disabled language button, so the refusal has to come from
  // showLanguagePicker itself.
  EXPECT_EQ(page.blocks->codeControls()->picker(), nullptr);
}

TEST(CodeBlockControls, CopyingShowsCopiedUntilOneAndAHalfSecondsAfterTheLastCopy) {
  BlockControlsPage page({codeOf("C", "a\nb", "c")});
  CodeBlockHeader* header = headerOf(page, "C");
  ASSERT_TRUE(header);
  header->copyButton().click();
  // The block's own text, with its line feeds.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "a\nb");
  EXPECT_EQ(header->copyButton().toolTip(), "Copied");
  EXPECT_EQ(header->copyButton().accessibleName(), "Code copied");
  // The clock moves only through advance(). The first copy alone would expire at 1500 ms; the
  // second, at 1000 ms, starts the wait again, so "Copied" still shows at 2499 ms and is gone at
  // 2500 ms.
  page.delays.advance(1000ms);
  header->copyButton().click();
  page.delays.advance(1499ms);
  EXPECT_TRUE(header->copiedShown());
  page.delays.advance(1ms);
  EXPECT_FALSE(header->copiedShown());
  EXPECT_EQ(header->copyButton().toolTip(), "Copy code");
}

TEST(CodeBlockControls, ContinueBelowEntersTheNextParagraphOrMakesOne) {
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    // Also tells the two outcomes apart: a count equal to the starting one means the caret only
    // moved, a larger one means a block was added. A heading after the code is not entered, so
    // that case goes from 2 blocks to 3.
    std::size_t blocksAfter;
  };
  const std::vector<Case> cases = {
      {"paragraph after", {codeOf("C", "x"), paragraph("N", "next")}, 2},
      {"nothing after", {paragraph("P", "p"), codeOf("C", "x")}, 3},
      {"a heading after", {codeOf("C", "x"), Block::make("H", BlockKind::heading1, "Title")}, 3},
  };
  for (const Case& c : cases) {
    BlockControlsPage page(c.blocks);
    // Taken before the click, so that the checks below count only what continuing added to the
    // undo steps.
    const std::size_t steps = page.live().steps();
    headerOf(page, "C")->continueButton().click();
    page.live().settle();
    ASSERT_EQ(page.coordinator().lastBlocks().size(), c.blocksAfter) << c.name;
    // The code block is first in some cases and second in another, so it is found by id. Reading
    // the block after it relies on the count asserted just above: in "nothing after" that third
    // block exists only because continuing made it.
    const auto code = std::ranges::find(page.coordinator().lastBlocks(), QString("C"), &Block::id);
    const Block& below = *(code + 1);
    EXPECT_EQ(page.coordinator().selectedRange(), TextRange(page.coordinator().range(below.id)->location, 0)) << c.name;
    if (c.blocksAfter == c.blocks.size()) {
      // Entering a paragraph that is already there changes no content, so there must be nothing to
      // undo.
      EXPECT_EQ(page.live().steps(), steps) << c.name;
    } else {
      ASSERT_EQ(page.live().steps(), steps + 1) << c.name;
      EXPECT_EQ(page.live().newestStep().label, "Continue after code") << c.name;
    }
  }
}

// The same layout without a composition gets a new paragraph, as the "nothing after" case above
// shows. With "ka" still uncommitted in the code block, the request must leave the blocks as they
// are.
TEST(CodeBlockControls, ContinueBelowWaitsForAComposition) {
  BlockControlsPage page({codeOf("C", "x")});
  page.live().caretAt(page.coordinator().range("C")->location);
  sendPreedit(&page.view(), "ka");
  page.blocks->codeControls()->continueBelow("C");
  EXPECT_EQ(page.coordinator().lastBlocks().size(), 1u);
}

TEST(CodeLanguagePicker, OpensOnTheBlocksLanguageAndFilters) {
  BlockControlsPage page({codeOf("C", "x = 1", "py")});
  headerOf(page, "C")->languageButton().click();
  CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isVisible());
  EXPECT_EQ(picker->size(), QSize(250, 326));
  EXPECT_EQ(picker->search().placeholderText(), "Search languages");
  // The count includes "Plain text", which is the row at index 0.
  EXPECT_EQ(picker->list().count(), 33);
  // A stored alias opens on its language, which is marked.
  EXPECT_EQ(picker->list().currentItem()->text(), "Python");
  // The icon is the mark for the block's present language, so the first row, "Plain text", must
  // have none here.
  EXPECT_FALSE(picker->list().currentItem()->icon().isNull());
  EXPECT_TRUE(picker->list().item(0)->icon().isNull());

  // Spaces around the query and its letter case are ignored: "  PY " finds the same row as "py"
  // would.
  picker->search().setText("  PY ");
  EXPECT_EQ(names(*picker), QStringList{"Python"});
  // "C#" does not contain "sh" in its shown name, so the filter must look at more than the visible
  // text. A change that matched labels alone would lose this row.
  picker->search().setText("sh");
  EXPECT_EQ(names(*picker), (QStringList{"Bash / Shell", "C#"}));
  // Filtering selects the first match, which is what lets Return choose straight after typing.
  EXPECT_EQ(picker->selectedRow(), 0);
  EXPECT_TRUE(picker->emptyLabel().isHidden());
  picker->search().setText("zzz");
  EXPECT_EQ(picker->list().count(), 0);
  EXPECT_FALSE(picker->emptyLabel().isHidden());
  EXPECT_EQ(picker->emptyLabel().text(), "No matching language");
  // Return over no results does nothing.
  const std::size_t steps = page.live().steps();
  keyClick(&picker->search(), Qt::Key_Return);
  EXPECT_EQ(page.live().steps(), steps);
  // The same picker must still be open: with no row to choose, Return neither stores anything nor
  // closes it.
  EXPECT_EQ(page.blocks->codeControls()->picker(), picker);
}

// A left press and release at `at`, through the application as the window
// delivers them.
void pressAndRelease(QWidget* widget, QPoint at) {
  const QPointF local(at), global(widget->mapToGlobal(local));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Sending through QApplication lets event filters on the application see the press, which
  // calling the widget's handler directly would bypass.
  QApplication::sendEvent(widget, &press);
  // The button list is empty on release because the left button is already up by then; the button
  // that caused the event is still named.
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
  // Lets work queued by the click finish, so callers can check the picker at once.
  drainEvents();
}

// As a pop-over in the window: its button closes it again, a press
// elsewhere closes it and still lands, Escape closes it giving the writing
// its keyboard back, and scrolling the writing takes it away.
TEST(CodeLanguagePicker, ClosesLikeAPopOver) {
  std::vector<Block> blocks{codeOf("C", "x = 1", "py")};
  // The paragraphs make the writing taller than its view. Without them the scroll bar would have
  // no range, and the scroll at the end of the test would move nothing.
  for (int i = 0; i < 40; ++i) blocks.push_back(paragraph(QStringLiteral("p%1").arg(i), QStringLiteral("Line")));
  BlockControlsPage page(blocks);
  page.refresh();
  CodeBlockControls& controls = *page.blocks->codeControls();
  CodeLanguageButton& button = headerOf(page, "C")->languageButton();
  pressAndRelease(&button, button.rect().center());
  ASSERT_TRUE(controls.picker());
  EXPECT_TRUE(controls.picker()->search().hasFocus());
  // The delicate case: if the press closed the picker as a press elsewhere and the click then
  // opened a new one, picker() would not be null here.
  pressAndRelease(&button, button.rect().center());
  EXPECT_EQ(controls.picker(), nullptr) << "its button toggles it";

  pressAndRelease(&button, button.rect().center());
  ASSERT_TRUE(controls.picker());
  pressAndRelease(page.view().viewport(), QPoint(300, 200));
  EXPECT_EQ(controls.picker(), nullptr) << "a press elsewhere";

  pressAndRelease(&button, button.rect().center());
  ASSERT_TRUE(controls.picker());
  keyClick(&controls.picker()->search(), Qt::Key_Escape);
  EXPECT_EQ(controls.picker(), nullptr) << "Escape";
  EXPECT_TRUE(page.view().hasFocus());

  pressAndRelease(&button, button.rect().center());
  ASSERT_TRUE(controls.picker());
  page.view().verticalScrollBar()->setValue(page.view().verticalScrollBar()->value() + 40);
  EXPECT_EQ(controls.picker(), nullptr) << "the writing scrolled";
}

// The list stays inside the window whatever room the screen has: below
// its code block, above it, or over it when neither side holds it.
TEST(CodeLanguagePicker, TheListStaysInsideTheWindow) {
  // The paragraphs before the code block move its button down the window. The picker is 326 high
  // and the window offers 480 − 16 = 464, so a 28-high button halfway down would leave about 218
  // on either side, too little for the list. Only the first and last cases therefore say which
  // side it takes; the middle one checks just that it stays inside.
  for (const int before : {0, 5, 12}) {
    std::vector<Block> blocks;
    for (int i = 0; i < before; ++i) blocks.push_back(paragraph(QStringLiteral("p%1").arg(i), QStringLiteral("Line")));
    blocks.push_back(codeOf("C", "x = 1", "py"));
    BlockControlsPage page(blocks);
    page.live().window->setGeometry(0, 0, 900, 480);
    page.view().setGeometry(0, 0, 900, 480);
    // The header has to be placed again for the new size before its button is used as the anchor.
    page.refresh();
    headerOf(page, "C")->languageButton().click();
    CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
    ASSERT_TRUE(picker) << before;
    // Drawn in the window, never a window of its own.
    EXPECT_FALSE(picker->isWindow());
    EXPECT_EQ(picker->window(), page.live().window.get());
    // Starts at the origin because the picker's geometry is relative to the window, not to the
    // screen. The check then allows a margin of 8 on each side.
    const QRect window(QPoint(0, 0), page.live().window->size());
    EXPECT_TRUE(window.adjusted(8, 8, -8, -8).contains(picker->geometry())) << before << " paragraphs before";
    // Mapped into the window's coordinates so that its edges can be compared with the picker's
    // geometry.
    const QRect button(headerOf(page, "C")->languageButton().mapTo(page.live().window.get(), QPoint(0, 0)),
                       headerOf(page, "C")->languageButton().size());
    if (before == 0) {
      EXPECT_GT(picker->geometry().top(), button.bottom()) << "room below";
    }
    if (before == 12) {
      EXPECT_LT(picker->geometry().bottom(), button.top()) << "room above only";
    }
    page.blocks->codeControls()->closePicker(false);
  }
}

TEST(CodeLanguagePicker, ArrowsStayWithinTheList) {
  BlockControlsPage page({codeOf("C", "x")});
  page.blocks->codeControls()->showLanguagePicker("C");
  CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
  ASSERT_TRUE(picker);
  // Without a language: "Plain text", the first row.
  EXPECT_EQ(picker->selectedRow(), 0);
  // Up on the first row stays there instead of wrapping round to the last.
  keyClick(&picker->search(), Qt::Key_Up);
  EXPECT_EQ(picker->selectedRow(), 0);
  keyClick(&picker->search(), Qt::Key_Down);
  keyClick(&picker->search(), Qt::Key_Down);
  EXPECT_EQ(picker->selectedRow(), 2);
  picker->search().setText("java");
  // The filter has put the selection back on the first match. Pressing Down more than needed must
  // rest on "JavaScript" and not run past the end or return to the top.
  keyClick(&picker->search(), Qt::Key_Down);
  keyClick(&picker->search(), Qt::Key_Down);
  EXPECT_EQ(picker->list().currentItem()->text(), "JavaScript");
}

TEST(CodeLanguagePicker, ReturnStoresTheChoiceAsOneStep) {
  struct Case {
    QString query;
    std::optional<QString> stored;
  };
  // Choosing "Plain text" clears the block's language instead of storing a name for it. Both cases
  // start from "c", so each one is a real change and makes a step.
  for (const Case& c : std::vector<Case>{{"rust", "rust"}, {"plain", std::nullopt}}) {
    BlockControlsPage page({codeOf("C", "fn main() {}", "c")});
    page.blocks->codeControls()->showLanguagePicker("C");
    CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
    ASSERT_TRUE(picker);
    const std::size_t steps = page.live().steps();
    picker->search().setText(c.query);
    keyClick(&picker->search(), Qt::Key_Return);
    page.live().settle();
    EXPECT_EQ(page.blocks->codeControls()->picker(), nullptr);
    ASSERT_EQ(page.live().steps(), steps + 1) << c.query.toStdString();
    EXPECT_EQ(page.live().newestStep().label, "Change code language");
    EXPECT_EQ(page.live().stored().front().codeLanguage(), c.stored) << c.query.toStdString();
    // The choice is also kept as a preference, where the absence of a language is written as
    // "plaintext" although the block itself stores none.
    EXPECT_EQ(page.live().store->preferences().value("codeLanguage").toString(), c.stored.value_or("plaintext"));
  }
}

TEST(CodeLanguagePicker, KeysAreTheInputMethodsWhileItComposes) {
  BlockControlsPage page({codeOf("C", "x", "c")});
  page.blocks->codeControls()->showLanguagePicker("C");
  CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
  ASSERT_TRUE(picker);
  const std::size_t steps = page.live().steps();
  const int row = picker->selectedRow();
  // A preedit without a commit string: the "p" is still being composed and is not yet part of the
  // search field's text.
  QInputMethodEvent composing(u"p"_qs, {});
  QApplication::sendEvent(&picker->search(), &composing);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape}) {
    keyClick(&picker->search(), key);
    drainEvents();
    // Runs after the queued events so that a delayed close would be noticed, and stops the test
    // before the pointer to a closed picker could be used.
    ASSERT_EQ(page.blocks->codeControls()->picker(), picker) << key;
    EXPECT_EQ(picker->selectedRow(), row) << key;
  }
  EXPECT_EQ(page.live().steps(), steps);
  // The composition ends with its text: the keys are the picker's again.
  QInputMethodEvent committed;
  // Committing "py" ends the composition and filters to Python. Return then stores the language's
  // own name, "python", and not the text that was typed.
  committed.setCommitString(u"py"_qs);
  QApplication::sendEvent(&picker->search(), &committed);
  keyClick(&picker->search(), Qt::Key_Return);
  page.live().settle();
  EXPECT_EQ(page.blocks->codeControls()->picker(), nullptr);
  EXPECT_EQ(page.live().stored().front().codeLanguage(), QString("python"));
}

TEST(CodeLanguagePicker, AStalePickerClosesWithoutChoosing) {
  BlockControlsPage page({codeOf("C", "x", "c"), paragraph("P", "text")});
  page.blocks->codeControls()->showLanguagePicker("C");
  CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
  ASSERT_TRUE(picker);
  // Leaves Rust selected, so a choice wrongly let through would show up in the stored language.
  picker->search().setText("rust");
  // The writing changes while the picker is open.
  page.live().caretAt(page.coordinator().range("P")->location);
  // The edit is in the paragraph, not in the code block: any change of this kind to the writing is
  // enough to make the picker out of date.
  keyClicks(&page.view(), "y");
  page.live().settle();
  EXPECT_FALSE(picker->isCurrent());
  // Read after the typing, which may add a step of its own, so that only the attempted choice is
  // measured.
  const std::size_t steps = page.live().steps();
  // The edit alone did not close the picker; choosing does, and it drops the choice, leaving "c"
  // stored.
  picker->chooseRow();
  drainEvents();
  EXPECT_EQ(page.blocks->codeControls()->picker(), nullptr);
  EXPECT_EQ(page.live().steps(), steps);
  EXPECT_EQ(page.live().stored().front().codeLanguage(), QString("c"));
}

// The command goes to the editor's controls and still opens the code blocks' picker, which depends
// on the fixture having attached the embedded blocks to those controls.
TEST(CodeLanguagePicker, EscapeClosesAndTheElementCommandOpensOne) {
  BlockControlsPage page({codeOf("C", "x")});
  // The editor's own command for the block (no header button involved).
  page.page.controls.showCodeLanguagePicker("C");
  CodeLanguagePicker* picker = page.blocks->codeControls()->picker();
  ASSERT_TRUE(picker);
  keyClick(&picker->search(), Qt::Key_Escape);
  drainEvents();
  EXPECT_EQ(page.blocks->codeControls()->picker(), nullptr);
}

} // namespace
} // namespace velmora::testing

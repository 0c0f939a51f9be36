// Find in the open writing, driven as the user drives it: Ctrl+F and keys
// into the real text view and the bar's field (offscreen), on a store over a
// temporary library. What the bar shows, which match is selected, what
// happens to folded toggles, and what cancelling and "Done" leave behind.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/find/DocumentFindController.h"
#include "Velmora/editor/find/FindBar.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/store/FoldedBlocks.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Twelve paragraphs "Note n: a word here and word there" (n from 1), with
// "word" twice in each of the first six: 12 matches at 10 and 24.
std::vector<Block> wordParagraphs() {
  std::vector<Block> blocks;
  for (int n = 1; n <= 8; ++n) {
    const QString text = n <= 6 ? QStringLiteral("Note %1: a word here and word there").arg(n)
                                : QStringLiteral("Note %1: nothing to see").arg(n);
    blocks.push_back(paragraph(QStringLiteral("P%1").arg(n), text));
  }
  return blocks;
}

DocumentFindController& findIn(LiveEditor& live) {
  return *live.view()->documentFind();
}
FindBar& barOf(LiveEditor& live) {
  return findIn(live).bar();
}
QString countOf(LiveEditor& live) {
  return barOf(live).count()->text();
}

void pressFind(LiveEditor& live) {
  keyClick(live.view(), Qt::Key_F, {}, Qt::ControlModifier);
}

void typeQuery(LiveEditor& live, const QString& query) {
  barOf(live).field()->selectAll();
  keyClick(barOf(live).field(), Qt::Key_Backspace);
  keyClicks(barOf(live).field(), query);
}

// Where the paragraph of a block starts in the shown text.
qsizetype startOf(LiveEditor& live, const QString& id) {
  return live.coordinator().range(id)->location;
}

TEST(DocumentFind, ASelectedWordFillsTheFieldAndIsTheActiveMatch) {
  LiveEditor live(wordParagraphs());
  live.open();
  // The second "word" of P2: the fourth of twelve.
  live.coordinator().setSelectedRange({startOf(live, "P2") + 24, 4});
  pressFind(live);

  ASSERT_NE(live.view()->documentFind(), nullptr);
  EXPECT_TRUE(live.view()->findBarOpen());
  EXPECT_TRUE(barOf(live).isVisible());
  EXPECT_EQ(barOf(live).field()->text(), "word");
  EXPECT_EQ(countOf(live), "4 of 12");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{startOf(live, "P2") + 24, 4}));
  EXPECT_TRUE(barOf(live).nextButton()->isEnabled());

  // A selection across two paragraphs leaves the field's last query.
  keyClick(barOf(live).field(), Qt::Key_Escape);
  live.coordinator().setSelectedRange({startOf(live, "P1") + 2, 40});
  pressFind(live);
  EXPECT_EQ(barOf(live).field()->text(), "word");
}

TEST(DocumentFind, TheActiveMatchFollowsTheCaretAndReturnWraps) {
  LiveEditor live(wordParagraphs());
  live.open();
  // In P3, after its first "word": the first match at or after is P3's second.
  live.caretAt(startOf(live, "P3") + 15);
  pressFind(live);
  typeQuery(live, "WORD");
  EXPECT_EQ(countOf(live), "6 of 12");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{startOf(live, "P3") + 24, 4}));

  for (int step = 0; step < 6; ++step) keyClick(barOf(live).field(), Qt::Key_Return, "\r");
  EXPECT_EQ(countOf(live), "12 of 12");
  keyClick(barOf(live).field(), Qt::Key_Return, "\r");
  EXPECT_EQ(countOf(live), "1 of 12");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{startOf(live, "P1") + 10, 4}));
  keyClick(barOf(live).field(), Qt::Key_Return, "\r", Qt::ShiftModifier);
  EXPECT_EQ(countOf(live), "12 of 12");
  barOf(live).previousButton()->click();
  EXPECT_EQ(countOf(live), "11 of 12");

  // With the caret after every occurrence, the first one is active.
  keyClick(barOf(live).field(), Qt::Key_Escape);
  live.caretAt(startOf(live, "P8") + 3);
  pressFind(live);
  EXPECT_EQ(countOf(live), "1 of 12");
}

TEST(DocumentFind, FindNextWithTheBarClosedStartsFromTheSelection) {
  struct Case {
    TextRange selection;
    int by;
    QString count;
  };
  LiveEditor live(wordParagraphs());
  live.open();
  // Ctrl+G steps a bar that was made before; the first one only opens it.
  pressFind(live);
  typeQuery(live, "word");
  keyClick(barOf(live).field(), Qt::Key_Escape);
  const qsizetype p2 = startOf(live, "P2");
  const Case cases[] = {
      {{p2 + 10, 4}, 1, "4 of 12"},  // on an occurrence: the next one
      {{p2 + 5, 0}, 1, "3 of 12"},   // before one: that one
      {{p2 + 20, 0}, -1, "3 of 12"}, // Ctrl+Shift+G: the last before the caret
      {{0, 0}, -1, "12 of 12"},      // none before: the last in the thought
  };
  for (const Case& c : cases) {
    live.view()->closeDocumentFind(false, false);
    live.coordinator().setSelectedRange(c.selection);
    keyClick(live.view(), Qt::Key_G, {}, c.by > 0 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(countOf(live), c.count) << c.selection.location << " " << c.by;
  }
}

TEST(DocumentFind, ClearingTheQueryPutsTheSelectionBack) {
  LiveEditor live(wordParagraphs());
  live.open();
  live.caretAt(startOf(live, "P4") + 3);
  pressFind(live);
  typeQuery(live, "word");
  EXPECT_NE(live.coordinator().selectedRange(), (TextRange{startOf(live, "P4") + 3, 0}));

  typeQuery(live, QString());
  EXPECT_EQ(countOf(live), "");
  EXPECT_FALSE(barOf(live).previousButton()->isEnabled());
  EXPECT_FALSE(barOf(live).nextButton()->isEnabled());
  EXPECT_FALSE(barOf(live).doneButton()->isEnabled());
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{startOf(live, "P4") + 3, 0}));
  typeQuery(live, "absent");
  EXPECT_EQ(countOf(live), "No matches");
  EXPECT_FALSE(barOf(live).doneButton()->isEnabled());
}

TEST(DocumentFind, EscapePutsBackSelectionScrollAndTheKeyboard) {
  std::vector<Block> blocks;
  for (int n = 0; n < 120; ++n)
    blocks.push_back(paragraph(QStringLiteral("L%1").arg(n), QStringLiteral("Line %1").arg(n)));
  blocks.push_back(paragraph("far", "the needle at the end"));
  for (const EditorFocusIntent intent : {EditorFocusIntent::editing, EditorFocusIntent::reading}) {
    SCOPED_TRACE(intent == EditorFocusIntent::editing ? "editing" : "reading");
    LiveEditor live(blocks, intent == EditorFocusIntent::editing);
    live.open();
    live.window->activateWindow();
    live.view()->setFocus();
    live.caretAt(startOf(live, "L10") + 2);
    live.view()->verticalScrollBar()->setValue(120);
    pressFind(live);
    typeQuery(live, "needle");
    EXPECT_GT(live.view()->verticalScrollBar()->value(), 1000);
    EXPECT_TRUE(barOf(live).field()->hasFocus());

    keyClick(barOf(live).field(), Qt::Key_Escape);
    EXPECT_FALSE(live.view()->findBarOpen());
    EXPECT_FALSE(barOf(live).isVisible());
    EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{startOf(live, "L10") + 2, 0}));
    EXPECT_EQ(live.view()->verticalScrollBar()->value(), 120);
    EXPECT_TRUE(live.view()->hasFocus());
    EXPECT_EQ(live.store->interface().editorFocusIntent, intent);
  }
}

TEST(DocumentFind, AFoldedMatchOpensOnlyWhileActiveAndDoneKeepsItOpen) {
  Block toggle = Block::make("T", BlockKind::toggle, "Details");
  Block inside = Block::make("in", BlockKind::paragraph, "the word inside", {}, false, 1);
  LiveEditor live({paragraph("A", "a word before"), toggle, inside, paragraph("Z", "a word after")});
  live.open();
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  ASSERT_FALSE(live.shownText().contains("inside"));

  live.caretAt(0);
  pressFind(live);
  typeQuery(live, "word");
  EXPECT_EQ(countOf(live), "1 of 3");
  EXPECT_FALSE(live.shownText().contains("inside"));
  keyClick(barOf(live).field(), Qt::Key_Return, "\r");
  EXPECT_EQ(countOf(live), "2 of 3");
  EXPECT_TRUE(live.shownText().contains("inside"));
  EXPECT_EQ(live.view()->editorText().text(live.coordinator().selectedRange()), "word");
  EXPECT_FALSE(live.coordinator().collapsedBlocks().contains("T"));
  // Nothing is saved while the bar is open.
  EXPECT_EQ(foldedBlocks(*live.store, live.thought), (QSet<QString>{"T"}));
  keyClick(barOf(live).field(), Qt::Key_Return, "\r");
  EXPECT_FALSE(live.shownText().contains("inside"));

  // Cancelling puts the fold back as it was.
  keyClick(barOf(live).field(), Qt::Key_Return, "\r", Qt::ShiftModifier);
  EXPECT_TRUE(live.shownText().contains("inside"));
  keyClick(barOf(live).field(), Qt::Key_Escape);
  EXPECT_FALSE(live.shownText().contains("inside"));
  EXPECT_EQ(live.coordinator().collapsedBlocks(), (QSet<QString>{"T"}));

  // "Done" on the folded match keeps the toggle open, and saves that.
  pressFind(live);
  keyClick(barOf(live).field(), Qt::Key_Return, "\r");
  ASSERT_EQ(countOf(live), "2 of 3");
  barOf(live).doneButton()->click();
  EXPECT_FALSE(live.view()->findBarOpen());
  EXPECT_TRUE(live.shownText().contains("inside"));
  EXPECT_EQ(foldedBlocks(*live.store, live.thought), QSet<QString>{});
  EXPECT_EQ(live.view()->editorText().text(live.coordinator().selectedRange()), "word");
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);
}

TEST(DocumentFind, AChangedThoughtKeepsItsActiveMatch) {
  LiveEditor live(wordParagraphs());
  live.open();
  live.caretAt(startOf(live, "P3") + 3);
  pressFind(live);
  typeQuery(live, "word");
  ASSERT_EQ(countOf(live), "5 of 12");

  // An earlier paragraph loses its words: the same occurrence stays active.
  commitBlockText(*live.store, "P1", "Note 1: nothing");
  live.settle();
  EXPECT_EQ(countOf(live), "3 of 10");
  EXPECT_EQ(findIn(live).matches()[std::size_t(findIn(live).activeIndex())], (WritingFind::Match{"P3", {10, 4}}));

  // The active occurrence goes: the one now at its index is active.
  commitBlockText(*live.store, "P3", "Note 3: nothing");
  live.settle();
  EXPECT_EQ(countOf(live), "3 of 8");
  EXPECT_EQ(findIn(live).matches()[std::size_t(findIn(live).activeIndex())].blockID, "P4");
}

TEST(DocumentFind, HighlightsArePaintedBehindTheMatches) {
  LiveEditor live({paragraph("A", "alpha WORD beta word gamma")});
  live.open();
  live.caretAt(0);
  pressFind(live);
  typeQuery(live, "word");
  ASSERT_EQ(countOf(live), "1 of 2");
  live.view()->viewport()->repaint();
  const QImage shot = live.view()->viewport()->grab().toImage();
  // Just inside the top of a character's line, above its ink, in viewport
  // pixels.
  const auto besideCharacter = [&](qsizetype location) {
    QTextCursor cursor(live.view()->document());
    cursor.setPosition(int(live.view()->editorText().documentPosition(location)));
    const QRect caret = live.view()->cursorRect(cursor);
    return QPoint(caret.left() + 2, caret.top() + 1) * shot.devicePixelRatio();
  };
  const QColor active = shot.pixelColor(besideCharacter(7));
  const QColor other = shot.pixelColor(besideCharacter(17));
  const QColor plain = shot.pixelColor(besideCharacter(1));
  // The active match is selected and orange over that; the other one
  // yellow; the rest untouched.
  EXPECT_GT(active.red(), live.view()->selectionColor().red() + 40) << active.name().toStdString();
  EXPECT_GT(other.red() - other.blue(), 15) << other.name().toStdString();
  EXPECT_LT(std::abs(plain.red() - plain.blue()), 10) << plain.name().toStdString();

  // Closing takes them away.
  keyClick(barOf(live).field(), Qt::Key_Escape);
  live.view()->viewport()->repaint();
  const QColor after = live.view()->viewport()->grab().toImage().pixelColor(besideCharacter(17));
  EXPECT_LT(std::abs(after.red() - after.blue()), 10);
}

} // namespace
} // namespace velmora::testing

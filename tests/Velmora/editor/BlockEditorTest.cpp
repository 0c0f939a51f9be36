// The live editor driven as a user drives it (key presses and input-method
// events into the real text view, offscreen) on a store over a temporary
// library: what typing persists, how it is filed for undo, what an undo puts
// back, and what the editor keeps out of the library.
#include "LiveEditorTestSupport.h"
#include "RandomBlocks.h"

#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/store/WritingEdits.h"
#include "core/model/ContentSize.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace velmora::testing {
namespace {

// A step of the quick path changes the typed blocks only; a structural one
// changes the thought's list.
bool quickStep(const HistoryEntry& entry) {
  return entry.thoughts.empty() && entry.blocks.size() == 1;
}

TEST(LiveEditor, TwoLettersTypedQuicklyAreOneEditTextStep) {
  LiveEditor live({paragraph("A", "Hello"), paragraph("B", "there")});
  live.open();
  live.caretAt(2);
  keyClicks(live.view(), "ab");
  live.settle();

  EXPECT_EQ(live.shownText(), "Heabllo\nthere");
  EXPECT_EQ(live.stored().front().text, "Heabllo");
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, "Edit text");
  EXPECT_EQ(live.newestStep().coalescingKey,
            "edit:" + live.thought.id() + ":" + live.store->transactions().editingSessionID());
  // Typing inside a paragraph takes the store's quick path.
  EXPECT_TRUE(quickStep(live.newestStep()));
  EXPECT_EQ(live.coordinator().lastBlocks(), live.stored());

  // After the merge window a new step begins.
  live.library.clock.advance(2);
  keyClicks(live.view(), "c");
  live.settle();
  EXPECT_EQ(live.steps(), 2u);
}

TEST(LiveEditor, TypingInATableCellTakesTheQuickPath) {
  Block table = Block::make("T", BlockKind::table, QString());
  table.cells = {{"a", "b"}, {"c", "d"}};
  LiveEditor live({paragraph("A", "one"), table, paragraph("C", "end")});
  live.open();
  live.caretAt(4 + 2 + 2 + 1); // after "c"
  keyClicks(live.view(), "z");
  live.settle();

  // The step holds the cell, not the table.
  ASSERT_EQ(live.steps(), 1u);
  const HistoryEntry& step = live.newestStep();
  EXPECT_TRUE(step.thoughts.empty() && step.blocks.empty());
  ASSERT_EQ(step.cells.size(), 1u);
  EXPECT_EQ(step.cells[0].at, (CellAddress{1, 0}));
  EXPECT_EQ(step.cells[0].after.text, "cz");
  ASSERT_EQ(live.stored().size(), 3u);
  EXPECT_EQ(live.stored()[1].cells[1][0], "cz");
}

TEST(LiveEditor, ReturnIsOneStructuralStepShowingTheBlocksTheUserSees) {
  LiveEditor live({paragraph("A", "Hello world"), paragraph("B", "end")});
  live.open();
  live.caretAt(5);
  keyClick(live.view(), Qt::Key_Return, "\r");
  live.settle();

  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].id, "A");
  EXPECT_EQ(stored[0].text, "Hello");
  EXPECT_EQ(stored[1].text, " world");
  EXPECT_NE(stored[1].id, "A");
  EXPECT_EQ(stored[2].id, "B");
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_FALSE(quickStep(live.newestStep()));
  EXPECT_EQ(live.newestStep().label, "Insert block");
  EXPECT_EQ(live.coordinator().lastBlocks(), stored);
  EXPECT_EQ(live.shownText(), "Hello\n world\nend");

  // Typing on in the new paragraph edits it, quickly, under its own id.
  keyClicks(live.view(), "x");
  live.settle();
  EXPECT_EQ(live.stored()[1].id, stored[1].id);
  EXPECT_EQ(live.stored()[1].text, "x world");
}

TEST(LiveEditor, AParagraphTypedAtTheVeryEndKeepsItsIdWhileTyping) {
  LiveEditor live({paragraph("A", "Hello world")});
  live.open();
  live.caretAt(11);
  keyClick(live.view(), Qt::Key_Return, "\r");
  keyClicks(live.view(), "Second line");
  live.settle();

  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].text, "Hello world");
  EXPECT_EQ(stored[1].text, "Second line");
  EXPECT_EQ(stored[1].kind, BlockKind::paragraph);
  // One new block, never a trail of trashed ones.
  EXPECT_TRUE(live.store->archive().collection.trashBlocks.empty());
}

TEST(LiveEditor, ClearingEverythingLeavesOneParagraphToWriteIn) {
  LiveEditor live({paragraph("A", "one"), Block::make("B", BlockKind::heading1, "two")});
  live.open();
  live.coordinator().setSelectedRange({0, 7});
  keyClick(live.view(), Qt::Key_Backspace);
  keyClicks(live.view(), "x");
  live.settle();
  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().text, "x");
  EXPECT_EQ(live.shownText(), "x");
}

TEST(LiveEditor, PastedLinesBecomeParagraphs) {
  LiveEditor live({paragraph("A", "start"), paragraph("B", "end")});
  live.open();
  live.caretAt(5);
  live.view()->insertPlainText("\nfirst\nsecond");
  live.settle();
  const std::vector<Block> stored = live.stored();
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].id, "A");
  EXPECT_EQ(stored[1].text, "first");
  EXPECT_EQ(stored[2].text, "second");
  EXPECT_EQ(stored[3].id, "B");
  EXPECT_EQ(live.steps(), 1u);
}

TEST(LiveEditor, APreeditRecordsNothingUntilItIsCommitted) {
  LiveEditor live({paragraph("A", "Hello")});
  live.open();
  live.caretAt(5);
  sendPreedit(live.view(), "ka");
  live.settle();
  EXPECT_TRUE(live.view()->hasMarkedText());
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_EQ(live.stored().front().text, "Hello");
  EXPECT_EQ(live.shownText(), "Hello");

  sendCommit(live.view(), u"か"_qs);
  live.settle();
  EXPECT_FALSE(live.view()->hasMarkedText());
  EXPECT_EQ(live.stored().front().text, u"Helloか"_qs);
  EXPECT_EQ(live.steps(), 1u);

  // The store's commit of open editors keeps the marked text as text.
  sendPreedit(live.view(), "na");
  live.store->commitOpenEditors();
  live.settle();
  EXPECT_FALSE(live.view()->hasMarkedText());
  EXPECT_EQ(live.stored().front().text, u"Helloかna"_qs);
}

TEST(LiveEditor, AnEmptiedCodeBlockGetsItsPlaceholderBack) {
  LiveEditor live({paragraph("A", "p"), Block::make("K", BlockKind::code, "x")});
  live.open();
  live.caretAt(3); // after "x"
  keyClick(live.view(), Qt::Key_Backspace);
  live.settle();

  ASSERT_EQ(live.stored().size(), 2u);
  EXPECT_EQ(live.stored()[1].kind, BlockKind::code);
  EXPECT_TRUE(live.stored()[1].text.isEmpty());
  EXPECT_EQ(live.shownText(), u"p\n\u200B"_qs);
  EXPECT_TRUE(EditorValueReading::isTrue(live.view()->editorText().attributes(2), EditorKey::codePlaceholder));
}

TEST(LiveEditor, AStoreUndoPutsTheCaretWhereTheTypingBegan) {
  LiveEditor live({paragraph("A", "Hello"), paragraph("B", "there")});
  live.open();
  live.caretAt(2);
  keyClicks(live.view(), "ab");
  live.settle();
  live.caretAt(9);

  live.store->transactions().undo();
  live.settle();
  EXPECT_EQ(live.shownText(), "Hello\nthere");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{2, 0}));
  EXPECT_FALSE(live.store->transactions().pendingWritingSelection());

  live.store->transactions().redo();
  live.settle();
  EXPECT_EQ(live.shownText(), "Heabllo\nthere");
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{4, 0}));
}

TEST(LiveEditor, AStepKeepsWhereItsTypingBeganAndEnded) {
  LiveEditor live({paragraph("A", "Hello")});
  live.open();
  live.caretAt(1);
  keyClicks(live.view(), "xyz");
  live.settle();
  ASSERT_EQ(live.steps(), 1u);
  const HistoryEntry& step = live.newestStep();
  ASSERT_TRUE(step.writingSelectionBefore);
  ASSERT_TRUE(step.writingSelectionAfter);
  EXPECT_EQ(step.writingSelectionBefore->first, "A");
  EXPECT_EQ(step.writingSelectionBefore->start, 1);
  EXPECT_EQ(step.writingSelectionAfter->start, 4);
  EXPECT_EQ(step.writingSelectionAfter->ref, live.thought);
}

TEST(LiveEditor, AnotherChangeOfTheWritingShowsWithTheCaretKept) {
  LiveEditor live({paragraph("A", "Hello"), paragraph("B", "there")});
  live.open();
  live.caretAt(8);
  commitBlockText(*live.store, "A", "Hi");
  live.settle();
  EXPECT_EQ(live.shownText(), "Hi\nthere");
  // Still inside "there", at the same offset.
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{5, 0}));
}

TEST(LiveEditor, TheHistoryKeysNeverReachTheDocument) {
  LiveEditor live({paragraph("A", "Hello")});
  live.open();
  live.caretAt(5);
  keyClicks(live.view(), "!");
  live.settle();
  QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "\x1a");
  QApplication::sendEvent(live.view(), &undo);
  live.settle();
  // The editor's key table gives it to the library's history.
  EXPECT_TRUE(undo.isAccepted());
  EXPECT_FALSE(live.view()->document()->isUndoAvailable());
  EXPECT_EQ(live.stored().front().text, "Hello");
  EXPECT_EQ(live.shownText(), "Hello");
}

TEST(LiveEditor, AReadOnlyLibraryIsNotEditedAndNothingPersists) {
  LiveEditor live({paragraph("A", "Hello")});
  live.open();
  live.caretAt(5);
  keyClicks(live.view(), "!");
  live.settle();
  const HistoryEntry typed = live.newestStep();

  live.store->saving().hold();
  live.settle();
  EXPECT_TRUE(live.view()->isReadOnly());
  // Even a change made by the program is not persisted, and the newest step
  // (an older edit's) keeps its selections.
  QTextCursor cursor(live.view()->document());
  cursor.setPosition(1);
  cursor.insertText("?");
  live.settle();
  EXPECT_EQ(live.stored().front().text, "Hello!");
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep(), typed);
}

TEST(LiveEditor, AFocusRequestIsCarriedOutOnce) {
  LiveEditor live({paragraph("A", "Hello")});
  live.open();
  live.window->activateWindow();
  EXPECT_TRUE(live.view()->hasFocus());
  EXPECT_EQ(live.store->interface().editorFocusIntent, EditorFocusIntent::editing);

  // The same request again (another update): the editor leaves the focus alone.
  live.view()->clearFocus();
  live.settle();
  EXPECT_FALSE(live.view()->hasFocus());

  // A fresh request is carried out.
  live.store->renewEditorFocusToken();
  live.settle();
  EXPECT_TRUE(live.view()->hasFocus());

  // Covered by the settings, it is not.
  live.view()->clearFocus();
  live.store->updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  live.store->renewEditorFocusToken();
  live.settle();
  EXPECT_FALSE(live.view()->hasFocus());
}

TEST(LiveEditor, AnEditorOfOneBlockPutsTheBlocksItGrewInPlace) {
  LiveEditor live({paragraph("X", "before"), paragraph("B", "block"), paragraph("Y", "after")});
  live.open(ContentRef::block("B"));
  EXPECT_EQ(live.shownText(), "block");
  live.caretAt(5);
  keyClick(live.view(), Qt::Key_Return, "\r");
  keyClicks(live.view(), "new");
  live.settle();

  const std::vector<Block> thought = content(live.store->archive().collection, live.thought);
  ASSERT_EQ(thought.size(), 4u);
  EXPECT_EQ(thought[0].id, "X");
  EXPECT_EQ(thought[1].id, "B");
  EXPECT_EQ(thought[2].text, "new");
  EXPECT_EQ(thought[3].id, "Y");
  // The editor goes on showing its two blocks.
  EXPECT_EQ(live.shownText(), "block\nnew");
}

} // namespace
} // namespace velmora::testing

namespace velmora::testing {
namespace {

// Moving from a selection to the caret at the very end, after an empty
// last paragraph, once made the typing attributes and Qt's caret
// announcement call each other without end.
TEST(LiveEditor, FromASelectionToTheEndAfterAnEmptyLastLine) {
  LiveEditor live({paragraph("A", "harbor one"), paragraph("B", "harbor two"), paragraph("C", "")});
  live.open();
  live.window->activateWindow();
  live.view()->setFocus();
  live.coordinator().setSelectedRange({0, 6});
  keyClick(live.view(), Qt::Key_End, {}, Qt::ControlModifier);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{22, 0}));
  keyClicks(live.view(), "x");
  live.settle();
  EXPECT_EQ(live.stored().back().text, "x");
}

// Where each block lies in the text is kept across a keystroke inside one
// block (moved by its length) instead of read from the whole text again:
// after random keys at random places in blocks of every kind, every block's
// range is the one a new reading gives.
TEST(LiveEditor, KeptBlockRangesAreTheOnesANewReadingGives) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    ListMaker maker(seed);
    LiveEditor live(maker.list());
    live.open();
    std::mt19937 random(seed);
    for (int key = 0; key < 30; ++key) {
      const qsizetype length = live.view()->editorText().length();
      live.caretAt(static_cast<qsizetype>(random() % static_cast<unsigned>(length + 1)));
      if (random() % 3 == 0)
        keyClick(live.view(), Qt::Key_Backspace);
      else
        keyClicks(live.view(), QStringLiteral("k"));
      live.settle();
      BlockEditorCoordinator& coordinator = live.coordinator();
      std::vector<std::optional<TextRange>> kept;
      for (const Block& block : coordinator.lastBlocks()) kept.push_back(coordinator.range(block.id));
      coordinator.clearGeometryCaches();
      for (std::size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], coordinator.range(coordinator.lastBlocks()[i].id)) << "seed " << seed << ", key " << key;
    }
  }
}

// Twelve seeded lists of every kind, each edited by 30 keys at random
// places (typing, Return, Backspace joining blocks, Tab, a Markdown shortcut
// turning the kind): `opened` is told each editor before its first key,
// `check` after every key.
void afterEachRandomKey(const std::function<void(BlockEditorCoordinator&)>& opened,
                        const std::function<void(BlockEditorCoordinator&, const std::string& where)>& check) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    ListMaker maker(seed);
    LiveEditor live(maker.list());
    live.open();
    std::mt19937 random(seed);
    opened(live.coordinator());
    for (int key = 0; key < 30 && !::testing::Test::HasFatalFailure(); ++key) {
      const qsizetype length = live.view()->editorText().length();
      live.caretAt(static_cast<qsizetype>(random() % static_cast<unsigned>(length + 1)));
      switch (random() % 6) {
      case 0: keyClick(live.view(), Qt::Key_Backspace); break;
      case 1: keyClick(live.view(), Qt::Key_Return, QStringLiteral("\r")); break;
      case 2: keyClick(live.view(), Qt::Key_Tab, QStringLiteral("\t")); break;
      case 3: keyClicks(live.view(), QStringLiteral("# ")); break;
      default: keyClicks(live.view(), QStringLiteral("k")); break;
      }
      live.settle();
      check(live.coordinator(), "seed " + std::to_string(seed) + ", key " + std::to_string(key));
    }
  }
}

// Controls keep the ids of shown blocks by kind while the list's shape
// generation stands: after random keys, whenever the generation did not
// move, the shown blocks are the same ids of the same kinds and depths in
// the same order.
TEST(LiveEditor, TheShapeGenerationMovesWheneverTheShownBlocksChangeShape) {
  const auto shapeOf = [](const std::vector<Block>& blocks) {
    std::vector<std::tuple<QString, BlockKind, int>> shape;
    for (const Block& block : blocks) shape.emplace_back(block.id, block.kind, block.indent);
    return shape;
  };
  std::vector<std::tuple<QString, BlockKind, int>> shape;
  std::uint64_t generation = 0;
  afterEachRandomKey(
      [&](BlockEditorCoordinator& coordinator) {
        shape = shapeOf(coordinator.projectedBlocks());
        generation = coordinator.shapeGeneration();
      },
      [&](BlockEditorCoordinator& coordinator, const std::string& where) {
        const auto now = shapeOf(coordinator.projectedBlocks());
        if (coordinator.shapeGeneration() == generation) {
          ASSERT_EQ(now, shape) << where;
        }
        shape = now;
        generation = coordinator.shapeGeneration();
      });
}

// The editor finds a block of its list by id through an index kept while
// the list's shape stands: after random keys, every block is found where it
// stands and a block gone is found no more.
TEST(LiveEditor, EveryBlockIsFoundByItsIdWhereItStands) {
  QSet<QString> seen;
  afterEachRandomKey([&](BlockEditorCoordinator&) { seen.clear(); },
                     [&](BlockEditorCoordinator& coordinator, const std::string& where) {
                       QSet<QString> present;
                       for (const Block& block : coordinator.lastBlocks()) {
                         present.insert(block.id);
                         ASSERT_EQ(coordinator.lastBlock(block.id), &block) << where;
                       }
                       for (const QString& id : seen) {
                         if (!present.contains(id)) {
                           ASSERT_EQ(coordinator.lastBlock(id), nullptr) << where;
                         }
                       }
                       seen |= present;
                     });
}

// A thought longer than the editor lays out at once (more than two million
// characters here) shows its first part, read-only, and says so; nothing the
// editor does with it is stored, so the part not shown can never be lost.
TEST(BlockEditorTest, AThoughtTooLongToShowWholeShowsItsFirstPartReadOnly) {
  std::vector<Block> blocks;
  for (int i = 0; i < 250; ++i)
    blocks.push_back(
        Block::make(QString::number(i), BlockKind::paragraph, QString(contentSize::kLongestParagraph, u'w')));
  LiveEditor live(blocks);
  BlockEditor& editor = live.open();
  live.settle();
  EXPECT_EQ(editor.coordinator().lastBlocks().size(), 200u);
  EXPECT_TRUE(editor.textView()->isReadOnly());
  contentSize::ShownPart part;
  part.blocks.resize(200);
  part.leftOut = 50;
  EXPECT_EQ(live.store->interface().notice, BlockEditor::partlyShownNotice(part));
  EXPECT_NE(live.store->interface().notice->indexOf(QStringLiteral("its first 200 of 250 blocks are shown")), -1);
  keyClicks(editor.textView(), QStringLiteral("typed"));
  editor.coordinator().persist(editor.coordinator().lastBlocks(), editor.coordinator().lastBlocks(),
                               QStringLiteral("Edit text"), false);
  live.settle();
  EXPECT_EQ(live.stored().size(), 250u);
  EXPECT_EQ(live.steps(), 0u);
}

// A paragraph too long to show (what another device or an older version
// could store) hides nothing else: every block of its thought shows, that
// one by its first piece, read-only, and the notice says so.
TEST(BlockEditorTest, AnOversizedParagraphShowsItsFirstPartBesideEveryOtherBlock) {
  std::vector<Block> blocks{Block::make(QStringLiteral("Huge"), BlockKind::paragraph, QString(2'500'000, u'h'))};
  for (int i = 0; i < 8; ++i)
    blocks.push_back(Block::make(QString::number(i), BlockKind::paragraph, QStringLiteral("line %1").arg(i)));
  LiveEditor live(blocks);
  BlockEditor& editor = live.open();
  waitUntil([&] { return editor.coordinator().lastBlocks().size() == 9; });
  const std::vector<Block>& shown = editor.coordinator().lastBlocks();
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown.front().id, QStringLiteral("Huge"));
  EXPECT_EQ(shown.front().text, QString(contentSize::kLongestParagraph, u'h'));
  EXPECT_TRUE(std::equal(shown.begin() + 1, shown.end(), blocks.begin() + 1));
  EXPECT_TRUE(editor.textView()->isReadOnly());
  contentSize::ShownPart part;
  part.blocks.resize(9);
  part.cut = 1;
  EXPECT_EQ(live.store->interface().notice, BlockEditor::partlyShownNotice(part));
  keyClicks(editor.textView(), QStringLiteral("typed"));
  live.settle();
  EXPECT_EQ(live.stored(), blocks);
  EXPECT_EQ(live.steps(), 0u);
}

} // namespace
} // namespace velmora::testing

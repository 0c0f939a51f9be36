// Duplicating, moving and trashing blocks in a live editor: each is one undo
// step with its label and the selections before and after; moves that change
// nothing record nothing; the guards refuse silently.
#include "BlockActionTestSupport.h"

#include "Velmora/editor/BlockActions.h"
#include "Velmora/store/WritingTrash.h"

#include "core/model/Trash.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace BlockActions;

// Runs the block actions on a live editor and compares three things afterwards: the blocks the
// editor shows, the blocks the store holds, and the undo steps recorded. The actions take block
// IDs and a coordinator, and a named block brings its nested blocks along. Tests that undo call
// settle() before reading the editor, so that it has taken up the restored library. The refusals
// are recognised by an unchanged step count, so the count is checked next to the order of the
// blocks.
TEST(BlockActions, DuplicatingASelectionCopiesItsSubtreeAfterIt) {
  LiveEditor live({nested("A", "parent", 0), nested("B", "child", 1), nested("C", "after", 0)});
  live.open();
  // Only A is named, yet the selection recorded before the step is A and B, because B is nested
  // under A.
  live.coordinator().selectWritingBlocks({"A"});
  duplicateSelectedBlocks(live.coordinator());

  const std::vector<Block>& shown = live.coordinator().lastBlocks();
  // Three blocks and two copies. The copies stand at 2 and 3, behind the whole subtree and not
  // between A and B, which pushes C to 4.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].id, "A");
  EXPECT_EQ(shown[1].id, "B");
  EXPECT_EQ(shown[4].id, "C");
  EXPECT_EQ(shown[2].text, "parent");
  EXPECT_EQ(shown[3].text, "child");
  EXPECT_EQ(shown[2].indent, 0);
  EXPECT_EQ(shown[3].indent, 1);
  EXPECT_NE(shown[2].id, "A");
  EXPECT_NE(shown[3].id, "B");
  EXPECT_EQ(structural(live), (std::vector<QString>{shown[2].id, shown[3].id}));
  // The store must hold the same blocks as the editor, new IDs included, or the copies would exist
  // on screen only.
  EXPECT_EQ(live.stored(), shown);

  ASSERT_EQ(live.steps(), 1u);
  const HistoryEntry& step = live.newestStep();
  EXPECT_EQ(step.label, kDuplicateLabel);
  // The selection and its block list are both optional, so both are checked before they are
  // dereferenced.
  ASSERT_TRUE(step.writingSelectionBefore && step.writingSelectionBefore->blocks);
  EXPECT_EQ(*step.writingSelectionBefore->blocks, (std::vector<QString>{"A", "B"}));
  ASSERT_TRUE(step.writingSelectionAfter && step.writingSelectionAfter->blocks);
  EXPECT_EQ(*step.writingSelectionAfter->blocks, (std::vector<QString>{shown[2].id, shown[3].id}));

  // Undo takes the copies away and selects the originals again.
  live.store->transactions().undo();
  live.settle();
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "B", "C"}));
  EXPECT_EQ(structural(live), (std::vector<QString>{"A", "B"}));
}

TEST(BlockActions, CopiesDroppedAtAnIndexTakeTheIndentThere) {
  // The index the copies are dropped at, the indent expected of the first copy, and the index
  // where that copy is then found.
  struct Case {
    const char* name;
    qsizetype at;
    std::int64_t first;
    qsizetype position;
  };
  // A(0) B(1) C(0) D(2): A and B dropped before D land at 2 and 3; past the
  // end they are appended with the shallowest at 0.
  for (const Case& c : {Case{"before D", 3, 2, 3}, Case{"past the end", 99, 0, 4}}) {
    SCOPED_TRACE(c.name);
    LiveEditor live({nested("A", "a", 0), nested("B", "b", 1), nested("C", "c", 0), nested("D", "d", 2)});
    live.open();
    // Dropped at 3, the copies take 3 and 4 and push D to 5. The index 99 lies beyond the four
    // blocks and acts as 4, so the copies take 4 and 5.
    duplicateBlocks(live.coordinator(), {"A"}, c.at);
    const std::vector<Block>& shown = live.coordinator().lastBlocks();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[static_cast<std::size_t>(c.position)].text, "a");
    EXPECT_EQ(shown[static_cast<std::size_t>(c.position)].indent, c.first);
    EXPECT_EQ(shown[static_cast<std::size_t>(c.position) + 1].text, "b");
    EXPECT_EQ(shown[static_cast<std::size_t>(c.position) + 1].indent, c.first + 1);
    EXPECT_EQ(live.steps(), 1u);
  }
}

TEST(BlockActions, ADuplicatedTaskGetsNewChipsAndIsCreatedNow) {
  Block todo = Block::make("T", BlockKind::todo, QString(QChar(0xFFFC)) + " call");
  TextMark chip;
  chip.start = 0;
  chip.length = 1;
  chip.dateMention = DateMention{"CHIP", Timestamp{800100000}, true, "UTC"};
  todo.marks.push_back(chip);
  todo.task = TaskPlanning::make(false, Timestamp{1000});
  todo.task->reminderFollowsPlan = true;
  // The task names its chip by ID. Since the copied chip gets a new ID, this reference has to be
  // renewed with it, or the copy would follow the original's chip.
  todo.task->followingInlineReminderID = "CHIP";
  LiveEditor live({todo, paragraph("P", "after")});
  // The clock moves on before the copy is made, so the creation time checked below is read at
  // duplication and not when the library was set up.
  live.library.clock.advance(60);
  live.open();
  duplicateBlocks(live.coordinator(), {"T"});

  const std::vector<Block> stored = live.stored();
  // No index was given, so the copy goes right behind its source: T, the copy, P.
  ASSERT_EQ(stored.size(), 3u);
  const Block& source = stored[0];
  const Block& copy = stored[1];
  EXPECT_EQ(source.marks.front().dateMention->id, "CHIP");
  EXPECT_EQ(source.task->created, Timestamp{1000});
  ASSERT_TRUE(copy.marks.front().dateMention);
  EXPECT_NE(copy.marks.front().dateMention->id, "CHIP");
  ASSERT_TRUE(copy.task);
  EXPECT_EQ(copy.task->created, live.library.clock.now());
  // The copy's reminder follows the copy's own chip.
  EXPECT_EQ(copy.task->followingInlineReminderID, copy.marks.front().dateMention->id);
}

TEST(BlockActions, MovingWithinTheWritingIsOneStepAndANoOpIsNone) {
  LiveEditor live({nested("A", "a", 0), nested("B", "b", 1), nested("C", "c", 0), nested("D", "d", 0)});
  live.open();

  // Into the moved subtree itself, or onto its own first index: nothing.
  moveBlocks(live.coordinator(), {"A"}, 1);
  moveBlocks(live.coordinator(), {"A"}, 0);
  EXPECT_EQ(live.steps(), 0u);

  live.caretAt(0);
  // Captured after the caret is placed and before the move, because the step has to record exactly
  // this selection for undo.
  const auto before = live.coordinator().captureWritingSelection();
  // The index counts the blocks as they stand before the move. 4 is the end of the four blocks;
  // once A and B are taken out, they land at 2 and 3.
  moveBlocks(live.coordinator(), {"A"}, 4);
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"C", "D", "A", "B"}));
  EXPECT_EQ(live.coordinator().lastBlocks()[2].indent, 0);
  EXPECT_EQ(live.coordinator().lastBlocks()[3].indent, 1);
  EXPECT_EQ(structural(live), (std::vector<QString>{"A", "B"}));
  EXPECT_EQ(live.stored(), live.coordinator().lastBlocks());
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, kMoveLabel);
  EXPECT_EQ(live.newestStep().writingSelectionBefore, before);
  ASSERT_TRUE(live.newestStep().writingSelectionAfter);
  EXPECT_EQ(live.newestStep().writingSelectionAfter->blocks, (std::vector<QString>{"A", "B"}));

  // Dropped before a nested block with an explicit indent.
  moveBlocks(live.coordinator(), {"C"}, 4, 3);
  // C was first, and 4 again means the end. Its given indent of 3 is kept although B in front of
  // it stands at 1, so an explicit indent is not limited by its neighbour.
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"D", "A", "B", "C"}));
  EXPECT_EQ(live.coordinator().lastBlocks()[3].indent, 3);
  EXPECT_EQ(live.steps(), 2u);
}

TEST(BlockActions, TheMoveBoundarySwapsWithASiblingOnly) {
  LiveEditor live({nested("A", "a", 0), nested("B", "b", 1), nested("C", "c", 1), nested("D", "d", 0)});
  live.open();
  // A reference to the live coordinator, so the boundary asked for after a move would be worked
  // out from the new order.
  const BlockEditorCoordinator& editor = live.coordinator();
  EXPECT_EQ(batchMoveBoundary(editor, {"B"}, false), std::nullopt) << "its parent stands above";
  EXPECT_EQ(batchMoveBoundary(editor, {"C"}, true), std::nullopt) << "the last child";
  // The boundary is an index to drop at, counted with the moved block still in place. B is at 1
  // and its sibling C at 2, so below C means 3; C moving up goes before B, at 1.
  EXPECT_EQ(batchMoveBoundary(editor, {"B"}, true), qsizetype{3});
  EXPECT_EQ(batchMoveBoundary(editor, {"C"}, false), qsizetype{1});
  // A passes the whole of D and lands at the end, 4. D moving up has to pass A with its two
  // children, so its boundary is 0 and not 3.
  EXPECT_EQ(batchMoveBoundary(editor, {"A"}, true), qsizetype{4});
  EXPECT_EQ(batchMoveBoundary(editor, {"D"}, false), qsizetype{0});
  EXPECT_EQ(batchMoveBoundary(editor, {"A", "D"}, true), std::nullopt) << "one subtree after the other";
  EXPECT_EQ(batchMoveBoundary(editor, {"B", "D"}, false), std::nullopt) << "not adjacent";

  // Moving down to the boundary swaps B with C.
  moveBlocks(live.coordinator(), {"B"}, *batchMoveBoundary(editor, {"B"}, true), 1);
  // B leaves index 1, so the boundary 3 puts it at 2, behind C. The indent of 1 is passed along to
  // keep it under A.
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "C", "B", "D"}));
}

TEST(BlockActions, MovingIntoAnotherThoughtIsOneStepOfBothThoughts) {
  LiveEditor live({nested("A", "a", 0), nested("B", "b", 0), nested("C", "nested", 1), nested("D", "d", 0)});
  Archive archive = live.store->archive();
  const ContentRef other = addThought(archive.collection, "Other", {paragraph("O", "other")}, live.library.clock.now());
  const ContentRef trashedThought =
      addThought(archive.collection, "Gone", {paragraph("G", "gone")}, live.library.clock.now());
  Thought gone = *archive.collection.thoughts.find(trashedThought.rawID);
  gone.trashed = live.library.clock.now();
  archive.collection.thoughts.set(gone.id, gone);
  // Set before open(), so the editor starts from a library that already holds both other thoughts.
  // An editor that has not heard of a change refuses the actions, as the stale editor case further
  // down shows.
  live.store->setArchive(archive);
  live.open();

  // Its own thought, a thought in the Trash, a missing one: nothing.
  moveBlocksToThought(live.coordinator(), {"B"}, live.thought.rawID);
  moveBlocksToThought(live.coordinator(), {"B"}, trashedThought.rawID);
  moveBlocksToThought(live.coordinator(), {"B"}, "missing");
  EXPECT_EQ(live.steps(), 0u);

  live.coordinator().selectWritingBlocks({"B"});
  moveBlocksToThought(live.coordinator(), {"B"}, other.rawID);
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "D"}));
  EXPECT_EQ(live.stored(), live.coordinator().lastBlocks());
  // C came along as B's nested block, and both are appended behind O in their old order.
  EXPECT_EQ(idsOf(content(live.store->archive().collection, other)), (std::vector<QString>{"O", "B", "C"}));
  ASSERT_EQ(live.steps(), 1u);
  const HistoryEntry& step = live.newestStep();
  EXPECT_EQ(step.label, kMoveLabel);
  ASSERT_TRUE(step.writingSelectionBefore);
  EXPECT_EQ(step.writingSelectionBefore->blocks, (std::vector<QString>{"B", "C"}));
  // B and C have left this editor, so the selection afterwards cannot be those two; only its
  // presence is checked.
  EXPECT_TRUE(step.writingSelectionAfter);

  // A single undo has to put back both thoughts, or the blocks would end up in two places or in
  // none.
  live.store->transactions().undo();
  live.settle();
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "B", "C", "D"}));
  EXPECT_EQ(idsOf(content(live.store->archive().collection, other)), (std::vector<QString>{"O"}));
  EXPECT_EQ(structural(live), (std::vector<QString>{"B", "C"}));
}

TEST(BlockActions, TrashingAsksWithTheNumberOfBlocksNestedOnesIncluded) {
  LiveEditor live({nested("A", "a", 0), nested("B", "b", 1), nested("C", "c", 2), nested("D", "d", 0)});
  ScriptedConfirmations confirmations;
  live.open();
  live.coordinator().setConfirmations(&confirmations);
  live.library.clock.advance(30);

  trashBlocks(live.coordinator(), {"A"}, true);
  ASSERT_EQ(confirmations.asked.size(), 1u);
  // The reference holds only as long as asked does not grow. The later call without confirming
  // adds nothing to it.
  const RemovalAlert& alert = confirmations.asked.front();
  EXPECT_EQ(alert.message, "Move 3 blocks to Trash?");
  EXPECT_EQ(alert.informative,
            "This includes nested blocks in the highlighted selection. Undo restores the whole action; the writing "
            "and connections also remain recoverable in Trash.");
  EXPECT_EQ(alert.buttons[0], "Move to Trash");
  EXPECT_EQ(alert.buttons[1], "Cancel");
  // An index into buttons: 0 is "Move to Trash".
  EXPECT_EQ(alert.destructiveButton, 0);

  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"D"}));
  const Collection& library = live.store->archive().collection;
  // Nested blocks get their own entry in the Trash, with the same moment as the block that was
  // named.
  for (const char* id : {"A", "B", "C"}) {
    ASSERT_TRUE(library.trashBlocks.find(id)) << id;
    EXPECT_EQ(*library.trashBlocks.find(id), live.library.clock.now()) << id;
  }
  ASSERT_EQ(live.steps(), 1u);
  EXPECT_EQ(live.newestStep().label, kTrashLabel);
  EXPECT_TRUE(live.newestStep().writingSelectionBefore);
  EXPECT_TRUE(live.newestStep().writingSelectionAfter);

  // One block alone is "block"; without confirming nobody is asked.
  EXPECT_EQ(trashBlocksAlert(1).message, "Move 1 block to Trash?");
  trashBlocks(live.coordinator(), {"D"}, false);
  EXPECT_EQ(confirmations.asked.size(), 1u);
  EXPECT_EQ(live.steps(), 2u);

  // Two steps were recorded, so the first undo brings back D and the second A with its nested
  // blocks.
  live.store->transactions().undo();
  live.store->transactions().undo();
  live.settle();
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "B", "C", "D"}));
}

TEST(BlockActions, ACancelledOrOutdatedConfirmationTrashesNothing) {
  LiveEditor live({paragraph("A", "a"), paragraph("B", "b")});
  ScriptedConfirmations confirmations;
  live.open();
  live.coordinator().setConfirmations(&confirmations);

  confirmations.answer = false;
  trashBlocks(live.coordinator(), {"A"}, true);
  EXPECT_EQ(live.steps(), 0u);
  EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "B"}));
  // A cancelled question stays silent, unlike the outdated one below, which leaves a notice.
  EXPECT_FALSE(live.store->interface().notice);

  // The writing changes while the question is open (sync, another window).
  confirmations.answer = true;
  // Runs between the question and its answer, so the yes comes back to changed writing. The change
  // is to B while A is to be trashed: that it touches another block does not keep the answer
  // valid.
  confirmations.meanwhile = [&] { commitBlockText(*live.store, "B", "changed elsewhere"); };
  trashBlocks(live.coordinator(), {"A"}, true);
  EXPECT_FALSE(live.store->archive().collection.trashBlocks.find("A"));
  EXPECT_EQ(live.store->interface().notice,
            "This writing changed while the confirmation was open. Review it before trying again.");
  EXPECT_EQ(live.steps(), 1u) << "only the change made elsewhere";
}

TEST(BlockActions, TheGuardsRefuseWithoutATrace) {
  const std::vector<Block> blocks{paragraph("A", "a"), paragraph("B", "b"), paragraph("C", "c")};
  const auto tryEverything = [](LiveEditor& live) {
    duplicateBlocks(live.coordinator(), {"A"});
    moveBlocks(live.coordinator(), {"A"}, 3);
    moveBlocksToThought(live.coordinator(), {"A"}, "other");
    trashBlocks(live.coordinator(), {"A"}, false);
  };
  {
    SCOPED_TRACE("stale editor");
    LiveEditor live(blocks);
    live.open();
    // The library changed and the editor has not heard of it yet.
    commitBlockText(*live.store, "C", "newer");
    tryEverything(live);
    // The one step is the commit above; the actions added none.
    EXPECT_EQ(live.steps(), 1u);
    EXPECT_EQ(idsOf(live.stored()), (std::vector<QString>{"A", "B", "C"}));
    // An action working from the editor's old blocks would write "c" back over this text.
    EXPECT_EQ(live.stored()[2].text, "newer");
  }
  {
    SCOPED_TRACE("read-only library");
    LiveEditor live(blocks);
    live.open();
    live.store->saving().hold();
    tryEverything(live);
    EXPECT_EQ(live.steps(), 0u);
    EXPECT_EQ(idsOf(live.stored()), (std::vector<QString>{"A", "B", "C"}));
  }
  {
    SCOPED_TRACE("marked text");
    LiveEditor live(blocks);
    live.open();
    live.caretAt(1);
    // The composed text is still open in the input method, so changing the blocks now would pull
    // the writing out from under it.
    sendPreedit(live.view(), "ka");
    tryEverything(live);
    EXPECT_EQ(live.steps(), 0u);
    EXPECT_EQ(shownIDs(live), (std::vector<QString>{"A", "B", "C"}));
  }
  {
    SCOPED_TRACE("task row");
    LiveEditor live(blocks);
    live.open();
    live.coordinator().taskEditing = true;
    duplicateBlocks(live.coordinator(), {"A"});
    trashBlocks(live.coordinator(), {"A"}, false);
    EXPECT_EQ(live.steps(), 0u);
    // Moving within the writing still works there.
    moveBlocks(live.coordinator(), {"A"}, 3);
    // Index 3 is the end of the three blocks, counted with A still in front, so A lands at 2.
    EXPECT_EQ(shownIDs(live), (std::vector<QString>{"B", "C", "A"}));
    EXPECT_EQ(live.steps(), 1u);
  }
}

} // namespace
} // namespace velmora::testing

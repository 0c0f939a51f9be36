// The editor's second door into the library: content replaced on a copy and
// committed as one step, the block-group rule for an editor of one block that
// grew more blocks, and the selections a typing burst keeps.
#include "StoreTestSupport.h"

#include "Velmora/store/WritingReplacement.h"

#include "core/model/Availability.h"

#include <gmock/gmock.h>

#include <thread>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;

Block paragraph(const QString& id, const QString& text) {
  return Block::make(id, BlockKind::paragraph, text);
}

std::vector<QString> idsOf(const std::vector<Block>& blocks) {
  std::vector<QString> ids;
  for (const Block& block : blocks) ids.push_back(block.id);
  return ids;
}

class WritingReplacement : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    thought = addThought(stored.collection, QStringLiteral("T"),
                         {paragraph("X", "x"), paragraph("A", "a"), paragraph("B", "b"), paragraph("Y", "y")},
                         library.clock.now());
    stored.session = AppSession{thought, std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
  }

  std::vector<QString> listed() const { return store->archive().collection.thoughts.find(thought.rawID)->blocks; }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef thought;
};

TEST_F(WritingReplacement, AGrownGroupGoesBackWhereItsBlockStood) {
  // The editor of B showed A and B (A had been made above B there) and now
  // shows A, B and a new block N.
  const std::vector<Block> previous{paragraph("A", "a"), paragraph("B", "b")};
  const std::vector<Block> edited{paragraph("A", "a"), paragraph("B", "b"), paragraph("N", "n")};
  ASSERT_TRUE(replaceEditedWriting(*store, ContentRef::block("B"), previous, edited, "Edit text", std::nullopt));
  // The group stays before Y, in its own order.
  EXPECT_THAT(listed(), ElementsAre("X", "A", "B", "N", "Y"));
  EXPECT_EQ(store->archive().history.find(thought.id())->undo.size(), 1u);

  // A group block the editor dropped leaves the thought for the Trash.
  ASSERT_TRUE(replaceEditedWriting(*store, ContentRef::block("B"), edited, {paragraph("B", "b"), paragraph("N", "n")},
                                   "Edit text", std::nullopt));
  EXPECT_THAT(listed(), ElementsAre("X", "B", "N", "Y"));
  EXPECT_TRUE(store->archive().collection.trashBlocks.find("A"));
}

TEST_F(WritingReplacement, TheThoughtsBlocksInTheTrashStayThere) {
  {
    Archive next = store->archive();
    next.collection.trashBlocks.set("Y", library.clock.now());
    store->setArchive(std::move(next));
  }
  const std::vector<Block> previous{paragraph("A", "a"), paragraph("B", "b")};
  ASSERT_TRUE(replaceEditedWriting(*store, ContentRef::block("B"), previous,
                                   {paragraph("B", "bb"), paragraph("A", "a")}, "Edit text", std::nullopt));
  EXPECT_TRUE(store->archive().collection.trashBlocks.find("Y"));
  EXPECT_FALSE(isAvailable(store->archive().collection, ContentRef::block("Y")));
}

TEST_F(WritingReplacement, AStandaloneTaskKeepsItsBlockOrNothingChanges) {
  Block task = Block::make("S", BlockKind::todo, "task");
  task.task = TaskPlanning::make(true, library.clock.now());
  {
    Archive next = store->archive();
    next.collection.blocks.set("S", task);
    store->setArchive(std::move(next));
  }
  const std::vector<Block> previous{task, Block::make("S2", BlockKind::todo, "more")};
  // Without the task's own block: refused.
  EXPECT_FALSE(replaceEditedWriting(*store, ContentRef::block("S"), previous, {Block::make("S2", BlockKind::todo, "m")},
                                    "Edit text", std::nullopt));
  // With it: the dropped block goes to the Trash.
  Block kept = task;
  kept.text = "task!";
  ASSERT_TRUE(replaceEditedWriting(*store, ContentRef::block("S"), previous, {kept}, "Edit text", std::nullopt));
  EXPECT_EQ(store->archive().collection.blocks.find("S")->text, "task!");
  EXPECT_TRUE(store->archive().collection.trashBlocks.find("S2"));
}

TEST_F(WritingReplacement, AThoughtsContentIsReplacedAndAReadOnlyLibraryRefuses) {
  const std::vector<Block> previous = content(store->archive().collection, thought);
  std::vector<Block> edited = previous;
  edited.insert(edited.begin() + 1, paragraph("M", "middle"));
  ASSERT_TRUE(
      replaceEditedWriting(*store, thought, previous, edited, "Edit text", QStringLiteral("edit:") + thought.id()));
  EXPECT_THAT(idsOf(content(store->archive().collection, thought)), ElementsAre("X", "M", "A", "B", "Y"));
  EXPECT_EQ(store->archive().history.find(thought.id())->undo.back().coalescingKey,
            "edit:" + thought.id() + ":" + store->transactions().editingSessionID());

  store->saving().hold();
  EXPECT_FALSE(replaceEditedWriting(*store, thought, edited, previous, "Edit text", std::nullopt));
  EXPECT_THAT(idsOf(content(store->archive().collection, thought)), ElementsAre("X", "M", "A", "B", "Y"));
}

TEST_F(WritingReplacement, ABurstKeepsTheSelectionItBeganWithAndTakesTheOneItEndsWith) {
  const auto at = [&](std::int64_t offset) {
    return WritingSelection{thought, "A", offset, "A", offset, std::nullopt};
  };
  const QString key = QStringLiteral("edit:") + thought.id();
  std::vector<Block> blocks = content(store->archive().collection, thought);
  blocks[1].text = "ab";
  ASSERT_TRUE(editExistingWriting(*store, thought, blocks, "Edit text", key, {at(1), at(2)}));
  library.clock.advance(0.3);
  blocks[1].text = "abc";
  ASSERT_TRUE(editExistingWriting(*store, thought, blocks, "Edit text", key, {at(2), at(3)}));
  const std::vector<HistoryEntry>& steps = store->archive().history.find(thought.id())->undo;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps.back().writingSelectionBefore, at(1));
  EXPECT_EQ(steps.back().writingSelectionAfter, at(3));

  // A step that changes nothing writes into no older step.
  ASSERT_TRUE(editExistingWriting(*store, thought, blocks, "Edit text", key, {at(7), at(8)}));
  EXPECT_EQ(store->archive().history.find(thought.id())->undo.back().writingSelectionAfter, at(3));
}

// A replacement made from the library's value on another thread and committed
// back is the step replaceEditedWriting() files; once the library moved it
// commits nothing, and neither does a read-only library.
TEST_F(WritingReplacement, APreparedReplacementCommitsOnlyOntoTheLibraryItWasMadeFrom) {
  const std::vector<Block> previous = content(store->archive().collection, thought);
  std::vector<Block> edited = previous;
  edited.insert(edited.begin() + 1, paragraph("M", "middle"));
  const WritingEditSelections selections{WritingSelection{thought, "X", 1, "X", 1, std::nullopt},
                                         WritingSelection{thought, "M", 6, "M", 6, std::nullopt}};
  const auto prepare = [&](const std::vector<Block>& blocks) {
    std::optional<PreparedWriting> made;
    std::thread([&, library = store->archive().collection, revision = store->revisions().collection,
                 key = visitCoalescingKey(*store, std::nullopt), now = library.clock.now()] {
      made = prepareWriting(library, revision, thought, blocks, "Paste", key, now);
    }).join();
    return made;
  };

  std::optional<PreparedWriting> prepared = prepare(edited);
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(commitPreparedWriting(*store, std::move(*prepared), selections));
  EXPECT_THAT(idsOf(content(store->archive().collection, thought)), ElementsAre("X", "M", "A", "B", "Y"));
  const HistoryEntry& step = store->archive().history.find(thought.id())->undo.back();
  EXPECT_EQ(step.label, "Paste");
  EXPECT_EQ(step.writingSelectionBefore, selections.before);
  EXPECT_EQ(step.writingSelectionAfter, selections.after);
  store->transactions().undo();
  EXPECT_EQ(content(store->archive().collection, thought), previous) << "one undo takes it back";
  store->transactions().redo();
  EXPECT_THAT(idsOf(content(store->archive().collection, thought)), ElementsAre("X", "M", "A", "B", "Y"));

  // The library moved after the step was made: it is not committed.
  prepared = prepare(previous);
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(replaceEditedWriting(*store, thought, edited, {paragraph("Z", "z")}, "Edit text", std::nullopt));
  EXPECT_FALSE(commitPreparedWriting(*store, std::move(*prepared), selections));
  EXPECT_THAT(idsOf(content(store->archive().collection, thought)), ElementsAre("Z"));

  prepared = prepare(previous);
  ASSERT_TRUE(prepared);
  store->saving().hold();
  EXPECT_FALSE(commitPreparedWriting(*store, std::move(*prepared), selections));
  EXPECT_THAT(idsOf(content(store->archive().collection, thought)), ElementsAre("Z"));
}

} // namespace
} // namespace velmora::testing

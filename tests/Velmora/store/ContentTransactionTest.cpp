// The shared path of undoable content changes: one assignment with its step,
// suggestions reconciled on the changed copy, nothing for a refused or empty
// change.
#include "StoreTestSupport.h"

#include "Velmora/store/ContentTransaction.h"

namespace velmora::testing {
namespace {

// Sends changes through commitContentChange on a library with one thought and checks the returned
// entry, the stored text and the count of archive assignments. SetUp shows the thought, so there
// is a view whose history scope can receive the step, and clears the neighbour log after opening.
class ContentTransactionTest : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A"}, library.clock.now());
    block = firstBlockOf(stored.collection, thoughtTitled(stored.collection, "A"));
    stored.session = AppSession{ContentRef::thought(thoughtTitled(stored.collection, "A")), std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
    library.neighbours.clear();
  }

  // Returns the change instead of making it. The text is captured by value, so it outlives this
  // call, while the block id is read when the change runs.
  std::function<void(Collection&)> setText(const QString& text) {
    return [this, text](Collection& collection) {
      Block changed = *collection.blocks.find(block);
      changed.text = text;
      collection.blocks.set(block, changed);
    };
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  QString block;
};

TEST_F(ContentTransactionTest, OneAssignmentWithItsStepInTheViewsScope) {
  const std::int64_t assignments = store->revisions().archive;
  const std::optional<HistoryEntry> entry =
      commitContentChange(*store, {QStringLiteral("Edit"), QStringLiteral("key")}, setText(QStringLiteral("B")));

  ASSERT_TRUE(entry);
  // A difference of 1 means the text and its undo step arrived in the same assignment.
  EXPECT_EQ(store->revisions().archive - assignments, 1);
  EXPECT_EQ(store->archive().collection.blocks.find(block)->text, QStringLiteral("B"));
  const History& scope = *store->archive().history.find(store->transactions().historyKey());
  ASSERT_EQ(scope.undo.size(), 1u);
  EXPECT_EQ(scope.undo.back().label, QStringLiteral("Edit"));
  EXPECT_EQ(scope.undo.back().coalescingKey, QStringLiteral("key"));
  EXPECT_TRUE(library.neighbours.logged("content.reconcileSuggestedCards"));
}

TEST_F(ContentTransactionTest, ARefusedOrEmptyChangeLeavesNoTrace) {
  const Archive before = store->archive();
  const std::int64_t assignments = store->revisions().archive;
  EXPECT_FALSE(commitContentChange(*store, {QStringLiteral("Nothing")}, [](Collection&) {}));
  // While saving is held, a change that would alter the text is refused. The call above is turned
  // down for changing nothing.
  store->saving().hold();
  EXPECT_FALSE(commitContentChange(*store, {QStringLiteral("Edit")}, setText(QStringLiteral("B"))));
  EXPECT_EQ(store->archive(), before);
  // The counter also rules out an equal archive being assigned again, which comparing contents
  // would miss.
  EXPECT_EQ(store->revisions().archive, assignments);
}

} // namespace
} // namespace velmora::testing

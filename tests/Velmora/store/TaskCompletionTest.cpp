// Completing and reopening tasks: one step in the scope the user looks at,
// skipping what is no available to-do or already in the asked state.
#include "StoreTestSupport.h"

#include "Velmora/store/TaskCompletion.h"

#include "core/model/Trash.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Opens a store on a library whose one thought holds an open to-do, a completed one, a trashed one
// and a paragraph, then runs completeTasks on it. SetUp writes the archive before opening, since
// the store takes its state from the library file. Results are read back from the store's archive,
// through block for the tasks and labels for the steps recorded in a scope. The clock moves on
// after opening, so a fresh completion stamp differs from the stored ones.
class TaskCompletion : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    const Timestamp now = library.clock.now();
    Block open = Block::make("OPEN", BlockKind::todo, "call");
    Block done = Block::make("DONE", BlockKind::todo, "write", {}, true);
    done.task = TaskPlanning::make(false, now);
    done.task->completed = now;
    Block gone = Block::make("GONE", BlockKind::todo, "trashed");
    thought =
        addThought(stored.collection, "Tasks", {open, done, gone, Block::make("TEXT", BlockKind::paragraph, "p")}, now);
    trashBlock(stored.collection, "GONE", now);
    stored.session = AppSession{thought, std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
    library.clock.advance(5);
  }

  // The lookup is dereferenced unchecked, so the id must exist. GONE qualifies because trashing
  // keeps the block in the collection.
  const Block& block(const char* id) const { return *store->archive().collection.blocks.find(id); }
  std::vector<QString> labels(const QString& scope) const {
    std::vector<QString> result;
    if (const History* history = store->archive().history.find(scope))
      for (const HistoryEntry& entry : history->undo) result.push_back(entry.label);
    return result;
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef thought;
};

TEST_F(TaskCompletion, CompletingIsOneStepOfTheTasksThatChange) {
  // Of the six ids only OPEN may change, and it is listed twice to show that a repeated id counts
  // once.
  completeTasks(*store, {"OPEN", "DONE", "GONE", "TEXT", "MISSING", "OPEN"}, true);
  EXPECT_TRUE(block("OPEN").checked);
  ASSERT_TRUE(block("OPEN").task);
  EXPECT_EQ(block("OPEN").task->completed, library.clock.now());
  EXPECT_FALSE(block("GONE").checked) << "not available";
  EXPECT_FALSE(block("TEXT").checked) << "not a to-do";
  EXPECT_EQ(labels(thought.id()), (std::vector<QString>{"Complete task"}));
  EXPECT_EQ(store->archive().history.find(thought.id())->undo.back().blocks.size(), 1u);

  // Nothing left to complete: nothing recorded.
  completeTasks(*store, {"OPEN", "DONE"}, true);
  EXPECT_EQ(labels(thought.id()).size(), 1u);

  completeTasks(*store, {"DONE"}, false);
  EXPECT_FALSE(block("DONE").checked);
  // Reopening has to clear the completion stamp as well as the checked flag.
  EXPECT_FALSE(block("DONE").task->completed);
  EXPECT_EQ(labels(thought.id()), (std::vector<QString>{"Complete task", "Reopen task"}));
}

TEST_F(TaskCompletion, OnTheTaskScreenTheStepIsTheTasksAndReadOnlyRefuses) {
  store->updateInterface([](InterfaceState& ui) { ui.browsingTasks = true; });
  completeTasks(*store, {"OPEN"}, true);
  EXPECT_EQ(labels(undoScopes::tasks), (std::vector<QString>{"Complete task"}));
  EXPECT_TRUE(labels(thought.id()).empty());

  // Holding the saving makes the store refuse changes, so the reopening below leaves OPEN checked.
  store->saving().hold();
  completeTasks(*store, {"OPEN"}, false);
  EXPECT_TRUE(block("OPEN").checked);
}

} // namespace
} // namespace velmora::testing

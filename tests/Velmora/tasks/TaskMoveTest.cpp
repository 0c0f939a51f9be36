// Moving a task to another thought: the refusals in their order, the subtree
// landing at the end of the destination, one undo bringing it back, and the
// notice that names the destination.
#include "Velmora/store/TaskMove.h"
#include "Velmora/store/InterfaceState.h"
#include "Velmora/store/Transactions.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"
#include "core/model/Trash.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_move_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// "Errands": to-do A with B nested under it, then paragraph P.
// "Home": paragraph H. "Empty": one empty paragraph. "Old": trashed.
Archive movingLibrary() {
  // Blocks get fixed one-letter ids that tests can write directly. Thought ids come from
  // addThought, so tests find thoughts by title instead.
  Archive archive;
  Collection& library = archive.collection;
  Block a = Block::make(q("A"), BlockKind::todo, q("buy milk"));
  a.task = TaskPlanning::make(false, Timestamp{1});
  // The last argument is the indent. 1 puts B one level under A, which is what makes it part of
  // A's subtree.
  Block b = Block::make(q("B"), BlockKind::paragraph, q("semi-skimmed"), {}, false, 1);
  addThought(library, q("Errands"), {a, b, Block::make(q("P"), BlockKind::paragraph, q("after"))}, Timestamp{1});
  addThought(library, q("Home"), {Block::make(q("H"), BlockKind::paragraph, q("home"))}, Timestamp{1});
  addThought(library, q(""), {Block::make(q("E"), BlockKind::paragraph, q(""))}, Timestamp{1});
  const QString old =
      addThought(library, q("Old"), {Block::make(q("O"), BlockKind::paragraph, q("o"))}, Timestamp{1}).rawID;
  // The thought is copied out, marked and set back under the same id, so "Old" still exists but
  // counts as trashed.
  Thought trashed = *library.thoughts.find(old);
  trashed.trashed = Timestamp{2};
  library.thoughts.set(old, trashed);
  Block gone = Block::make(q("G"), BlockKind::todo, q("gone"));
  Block text = Block::make(q("T"), BlockKind::paragraph, q("not a task"));
  addThought(library, q("Misc"), {gone, text}, Timestamp{1});
  // G can be trashed only once it is in the library, so this follows addThought. T stays behind as
  // a live block that is not a to-do.
  trashBlock(library, q("G"), Timestamp{3});
  return archive;
}

// Writes the library before opening it, so the store starts from these thoughts. A read-only store
// would refuse each move with readOnly and hide the result under test, so setup stops there.
class TaskMoveTest : public ::testing::Test {
protected:
  TaskLibrary library;
  void SetUp() override {
    library.write(movingLibrary());
    library.open();
    ASSERT_FALSE(library.store().readOnly());
  }
  AppStore& store() { return library.store(); }
  // This is a reference into the store's current archive. A test that compares before and after
  // has to take a copy first.
  const Collection& collection() { return store().archive().collection; }
  // Returns the first thought with exactly this title, or an empty id if there is none. An empty
  // title finds the untitled thought.
  QString thoughtNamed(const char* title) {
    for (const auto& [id, thought] : collection().thoughts)
      if (thought.title == q(title)) return id;
    return {};
  }
  // The lookup is dereferenced unchecked, so the title must belong to a thought in the library.
  std::vector<QString> blocksOf(const char* title) { return collection().thoughts.find(thoughtNamed(title))->blocks; }
  // A scope with no history yet counts as zero steps.
  std::size_t taskSteps() {
    const History* history = store().archive().history.find(undoScopes::tasks);
    return history ? history->undo.size() : 0;
  }
};

TEST_F(TaskMoveTest, RefusalsComeInTheirOrderAndChangeNothing) {
  const Archive before = store().archive();
  struct Case {
    const char* name;
    QString task;
    QString destination;
    TaskMoveFailure expected;
  };
  // The first row breaks two rules at once: G is trashed and so is "Old". Expecting
  // taskUnavailable shows that the task is checked before the destination.
  const std::vector<Case> cases = {
      {"a trashed task", q("G"), thoughtNamed("Old"), TaskMoveFailure::taskUnavailable},
      {"not a to-do", q("T"), thoughtNamed("Home"), TaskMoveFailure::taskUnavailable},
      {"missing task", q("NONE"), thoughtNamed("Home"), TaskMoveFailure::taskUnavailable},
      {"trashed destination", q("A"), thoughtNamed("Old"), TaskMoveFailure::destinationUnavailable},
      {"missing destination", q("A"), q("NOWHERE"), TaskMoveFailure::destinationUnavailable},
      {"the thought that holds it", q("A"), thoughtNamed("Errands"), TaskMoveFailure::alreadyThere},
  };
  for (const Case& c : cases) {
    const auto result = moveTask(store(), c.task, c.destination);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.expected) << c.name;
  }
  // One comparison after the loop covers all six refusals, as a change made by any of them would
  // still show here.
  EXPECT_EQ(store().archive().collection, before.collection);
  EXPECT_EQ(taskSteps(), 0u);

  // Read-only comes before everything else, even a missing task.
  store().saving().hold();
  EXPECT_EQ(moveTask(store(), q("NONE"), q("NOWHERE")).error(), TaskMoveFailure::readOnly);
  EXPECT_EQ(taskMoveMessage(TaskMoveFailure::readOnly),
            q("Writing is read-only during recovery. You can move this task when writing is available again."));
  EXPECT_EQ(taskMoveMessage(TaskMoveFailure::destinationUnavailable),
            q("That thought is no longer available. Choose another destination."));
}

TEST_F(TaskMoveTest, TheSubtreeGoesToTheEndAndOneUndoBringsItBack) {
  const Collection before = collection();
  ASSERT_TRUE(moveTask(store(), q("A"), thoughtNamed("Home")).has_value());
  // H was there first, so the moved blocks follow it, A before B as in "Errands".
  EXPECT_EQ(blocksOf("Home"), (std::vector<QString>{q("H"), q("A"), q("B")}));
  EXPECT_EQ(blocksOf("Errands"), (std::vector<QString>{q("P")}));
  EXPECT_EQ(collection().blocks.find(q("B"))->indent, 1) << "nesting kept";

  const History* history = store().archive().history.find(undoScopes::tasks);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->undo.size(), 1u);
  EXPECT_EQ(history->undo.back().label, q("Move task"));
  EXPECT_EQ(store().interface().notice, q("Moved to \u201CHome\u201D."));
  EXPECT_EQ(library.session().movedTaskNotice(), store().interface().notice);
  // The session remembers the time of the undo entry, which ties the notice to the step that made
  // it.
  EXPECT_EQ(library.session().movedTaskHistoryID(), history->undo.back().time);

  // undo() is given no scope. The move was recorded under the tasks scope, so the task screen is
  // made current first.
  store().updateInterface([](InterfaceState& ui) { ui.browsingTasks = true; });
  store().transactions().undo();
  EXPECT_EQ(blocksOf("Errands"), before.thoughts.find(thoughtNamed("Errands"))->blocks);
  EXPECT_EQ(blocksOf("Home"), (std::vector<QString>{q("H")}));
}

TEST_F(TaskMoveTest, AnUntitledDestinationIsNamedByItsTextAfterTheMove) {
  // The empty thought's only text is the moved task's own, with what is
  // nested under it.
  ASSERT_TRUE(moveTask(store(), q("A"), thoughtNamed("")).has_value());
  // The name joins the text of A and the nested B with a space. The empty paragraph E, which
  // stands before them, adds nothing.
  EXPECT_EQ(store().interface().notice, q("Moved to \u201Cbuy milk semi-skimmed\u201D."));
  // Moving back: "Errands" has a title of its own.
  ASSERT_TRUE(moveTask(store(), q("A"), thoughtNamed("Errands")).has_value());
  EXPECT_EQ(store().interface().notice, q("Moved to \u201CErrands\u201D."));
  // Moving back is a second recorded step, not an undo of the first.
  EXPECT_EQ(taskSteps(), 2u);
}

} // namespace task_move_test

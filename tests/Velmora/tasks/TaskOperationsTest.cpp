/*
 * Runs task creation, completion and planning against a store opened on a small library, then
 * checks the archive, the list session and the undo history. The operations take the store alone
 * or with task ids. Drafts, page, query and scope are set on the session beforehand, and the new
 * selection and visible rows are read back from it. Undo steps are looked up by scope, which
 * depends on whether the task screen is showing. The saved list state is tested apart from the
 * fixture, because it has to be in the preferences before the library opens.
 */
#include "Velmora/store/TaskOperations.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/TaskCompletion.h"
#include "Velmora/store/Transactions.h"
#include "Velmora/tasks/TaskListSavedState.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"

#include "core/model/ContentReplacement.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace task_operations_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// A library with one thought "Errands" holding to-dos A and B.
Archive errands() {
  Archive archive;
  Collection& library = archive.collection;
  Block a = Block::make(q("A"), BlockKind::todo, q("buy milk"));
  // Only A is given planning here, with creation time 1. The plan update test relies on that time
  // surviving.
  a.task = TaskPlanning::make(false, Timestamp{1});
  Block b = Block::make(q("B"), BlockKind::todo, q("call Ann"));
  addThought(library, q("Errands"), {a, b}, Timestamp{1});
  return archive;
}

// Returns null for a scope that has recorded nothing, which lets tests tell "no history" from
// "history with no steps".
const History* history(AppStore& store, const QString& scope) {
  return store.archive().history.find(scope);
}

// Gives an empty string both when the scope has no history and when its undo list is empty.
QString lastLabel(AppStore& store, const QString& scope) {
  const History* found = history(store, scope);
  return found && !found->undo.empty() ? found->undo.back().label : QString();
}

class TaskOperationsTest : public ::testing::Test {
protected:
  TaskLibrary library;
  void SetUp() override {
    library.write(errands());
    library.open();
    ASSERT_FALSE(library.store().readOnly());
  }
  AppStore& store() { return library.store(); }
  TaskListSession& session() { return library.session(); }
  // Worked out anew at each call, so the answer changes once a test turns browsingTasks on.
  QString currentScope() { return historyKeyFor(store().archive().session, store().interface().browsingTasks); }
};

TEST_F(TaskOperationsTest, NewTasksHoldLineBreaksAsSeparatorsAndLandAsOneStep) {
  // The three drafts cover each line break style. The pair \r\n has to become one separator, not
  // two.
  for (const char* draft : {"a\r\nb", "a\rb", "a\nb"}) {
    session().setDraft(q(draft));
    createTask(store());
    // The new task is the whole selection, so its first entry is the id just created.
    const QString id = *session().state().selected.begin();
    EXPECT_EQ(store().archive().collection.blocks.find(id)->text, q("a\u2028b")) << draft;
    EXPECT_TRUE(session().draft().isEmpty());
  }
  // One step for each of the three drafts.
  EXPECT_EQ(history(store(), undoScopes::tasks)->undo.size(), 3u);
  EXPECT_EQ(lastLabel(store(), undoScopes::tasks), q("New task"));
}

TEST_F(TaskOperationsTest, ANewTaskIsPlannedTodayOnTheTodayPageAndSelectedAlone) {
  // "water plants" does not match this query. Creating the task has to clear it, or the new row
  // would be filtered out of the list.
  session().setQuery(q("milk"));
  session().setDraft(q("water plants"));
  createTask(store());
  ASSERT_EQ(session().state().selected.size(), 1);
  const QString id = *session().state().selected.begin();
  const Block& made = *store().archive().collection.blocks.find(id);
  // The test passes no date and sets no page, so the day comes from the Today page the session
  // starts on.
  EXPECT_EQ(made.task->planned, (TaskDay{2025, 10, 15}));
  EXPECT_TRUE(made.task->standalone);
  EXPECT_TRUE(session().state().query.isEmpty());
  EXPECT_EQ(session().scrollRequest(), id);

  // The All page implies no day, so the same call leaves planned unset.
  session().setPage(TaskListPage::all);
  session().setDraft(q("later"));
  createTask(store());
  const QString second = *session().state().selected.begin();
  EXPECT_EQ(store().archive().collection.blocks.find(second)->task->planned, std::nullopt);
}

TEST_F(TaskOperationsTest, BlankDraftsAndUnkeptDestinationsChangeNothing) {
  const Collection before = store().archive().collection;
  session().setDraft(q("  \r\n "));
  createTask(store());
  // A refused draft stays exactly as typed, while a successful creation empties it.
  EXPECT_EQ(session().draft(), q("  \r\n "));

  // The next draft has real text, so only the scope can stop this creation.
  session().setScope(q("W"));
  session().setDraft(q("task"));
  createTask(store());
  EXPECT_EQ(store().archive().collection, before);
  EXPECT_EQ(history(store(), undoScopes::tasks), nullptr);
}

TEST_F(TaskOperationsTest, CompletionScopeFollowsTheTaskScreenAndKeepsRowsOnToday) {
  // The task screen is not showing yet, so the step goes to the current scope and the tasks scope
  // stays without a history.
  completeTasks(store(), {q("A")}, true);
  EXPECT_EQ(lastLabel(store(), currentScope()), q("Complete task"));
  EXPECT_EQ(history(store(), undoScopes::tasks), nullptr);

  store().updateInterface([](InterfaceState& ui) { ui.browsingTasks = true; });
  // Plan B for today, then show Today.
  planTasks(store(), {q("B"), q("missing")}, TaskDay{2025, 10, 15});
  // The unknown id is passed over and does not keep B from being planned.
  EXPECT_EQ(lastLabel(store(), undoScopes::tasks), q("Plan tasks"));
  library.prepareRows();
  // A is completed and has no planned day, which leaves B as the only row on Today.
  ASSERT_EQ(session().selectableVisibleIDs(), std::vector<QString>{q("B")});
  const std::int64_t prepared = *session().preparedRevision();

  toggleTask(store(), q("B"));
  EXPECT_EQ(lastLabel(store(), undoScopes::tasks), q("Complete task"));
  // A completed task would otherwise drop off Today. Being retained is what keeps B in place.
  EXPECT_TRUE(session().retained().contains(q("B")));
  EXPECT_EQ(session().selectableVisibleIDs(), std::vector<QString>{q("B")}) << "kept, now checked";
  EXPECT_GT(*session().preparedRevision(), prepared);
  // prepareRows is not called again after the toggle, yet the rows already match the store's
  // collection revision.
  EXPECT_EQ(*session().preparedRevision(), store().revisions().collection) << "patched, not prepared again";
  EXPECT_TRUE(session().visible()[0].block.checked);

  toggleTask(store(), q("B"));
  EXPECT_EQ(lastLabel(store(), undoScopes::tasks), q("Reopen task"));
  completeTasks(store(), {q("A")}, true);
  // The three steps are plan, complete and reopen. A was already complete, so completing it again
  // adds none.
  EXPECT_EQ(history(store(), undoScopes::tasks)->undo.size(), 3u) << "an unchanged task records nothing";
}

TEST_F(TaskOperationsTest, UpdateTaskPlanKeepsTheStoredDatesAndReplacesOnlyGivenChips) {
  Block a = *store().archive().collection.blocks.find(q("A"));
  a.text = q("buy \uFFFC \uFFFC");
  // Both chips start with the same date and differ only by id, so the replacement below can find
  // its chip only by id.
  for (const char* id : {"one", "two"}) {
    TextMark mark;
    mark.dateMention = DateMention{q(id), Timestamp{100}, true, q("Europe/Berlin")};
    a.marks.push_back(mark);
  }
  a.task->completed = Timestamp{5};
  a.checked = true;
  Archive next = store().archive();
  next.collection.blocks.set(a.id, a);
  store().setArchive(next);

  // Standalone and the creation time differ on purpose from the stored false and 1. The stored
  // values must win, while the due day is taken from here.
  TaskPlanning planning = TaskPlanning::make(true, Timestamp{77});
  planning.due = TaskDay{2025, 10, 20};
  updateTaskPlan(store(), q("A"), planning, {DateMention{q("two"), Timestamp{200}, false, q("UTC")}});
  const Block& planned = *store().archive().collection.blocks.find(q("A"));
  EXPECT_EQ(planned.task->due, (TaskDay{2025, 10, 20}));
  EXPECT_FALSE(planned.task->standalone);
  EXPECT_EQ(planned.task->created, Timestamp{1});
  EXPECT_EQ(planned.task->completed, Timestamp{5});
  EXPECT_EQ(planned.marks[0].dateMention->date, Timestamp{100});
  // Only "two" was passed in, so it takes date 200 and UTC while "one" keeps 100.
  EXPECT_EQ(planned.marks[1].dateMention, (DateMention{q("two"), Timestamp{200}, false, q("UTC")}));
  EXPECT_EQ(lastLabel(store(), currentScope()), q("Plan task"));
}

TEST(TaskListStoredState, IsReadOnceAtCreationAndABadValueIsIgnoredButKept) {
  // The second value differs from the first only in the small c of "completed". That one unknown
  // page name discards the whole value, so the query is not restored either.
  for (const auto& [stored, restored] :
       std::vector<std::pair<QByteArray, bool>>{{R"({"page":"Completed","query":"milk","selected":["A"]})", true},
                                                {R"({"page":"completed","query":"milk","selected":["A"]})", false},
                                                {"not json", false}}) {
    TaskLibrary library;
    library.write(errands());
    // The preference is set before open(), since the session reads it while being created.
    library.preferences().setValue(preferenceKeys::taskListState, stored);
    library.open();
    EXPECT_EQ(library.session().state().page == TaskListPage::completed, restored) << stored.toStdString();
    EXPECT_EQ(library.session().state().query == q("milk"), restored);
    EXPECT_EQ(library.preferences().value(preferenceKeys::taskListState).toByteArray(), stored) << "never written back";
    // Opening leaves the stored bytes alone, but a change of page writes the new state, even over
    // a value that could not be read.
    library.session().setPage(TaskListPage::all);
    EXPECT_EQ(decodeTaskListState(library.preferences().value(preferenceKeys::taskListState).toByteArray())->page,
              TaskListPage::all);
  }
}

} // namespace task_operations_test

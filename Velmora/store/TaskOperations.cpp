/*
 * Carries out what the user does to tasks: creating, completing, planning and opening them. The
 * edits made here set a label and scope on a transaction and change the library only inside the
 * function given to commitContentChange, while toggleTask hands its edit to completeTasks.
 * createTask and openTaskFromList also work with the task session, which supplies the draft and
 * destination and is told which task was made, selected or put into editing.
 */
#include "Velmora/store/TaskOperations.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/TaskCompletion.h"
#include "Velmora/store/TaskComposerRules.h"

#include "core/model/Availability.h"
#include "core/tasks/TaskCalendar.h"
#include "core/tasks/TaskEdits.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

bool availableTodo(const Collection& library, const QString& id) {
  const Block* block = library.blocks.find(id);
  return block && block->kind == BlockKind::todo && isAvailable(library, ContentRef::block(id));
}

std::optional<QString> currentViewScope(const AppStore& store) {
  if (store.interface().browsingTasks) return undoScopes::tasks;
  return std::nullopt;
}

} // namespace

DateEnvironment storeDates(const AppStore& store) {
  // The environment gets a pointer to the store's clock, so it must not be used after the store is
  // gone.
  return DateEnvironment{&store.clock(), QString(), QLocale::system()};
}

QString taskText(const QString& draft) {
  QString text = draft;
  // The pair has to go first: replacing a lone CR earlier would turn one CR LF into two line
  // feeds, and so into two separators.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), kLineSeparator);
  return text;
}

void createTask(AppStore& store) {
  if (store.readOnly()) return;
  TaskListSeam& session = store.taskSession();
  const TaskListSnapshot state = session.state();
  const std::optional<QString> destination = session.destination();
  const Collection& library = store.archive().collection;
  // The flag is false because a read-only store has already returned above.
  if (!composerCanAdd(library, ComposerDraft{false, session.draft(), state.workspaceID, destination})) return;
  const QString text = taskText(session.draft());
  const DateEnvironment dates = storeDates(store);
  const std::optional<TaskDay> planned =
      state.page == TaskListPage::today ? std::optional<TaskDay>(today(dates)) : std::nullopt;
  // Filled in by the edit below, and still empty if addTask makes nothing or the edit does not
  // run.
  std::optional<QString> made;
  ContentTransaction transaction;
  transaction.label = QStringLiteral("New task");
  transaction.scope = undoScopes::tasks;
  commitContentChange(store, transaction,
                      [&](Collection& next) { made = addTask(next, text, planned, destination, dates.now()); });
  // The id alone does not prove that the commit took effect, so the session hears of the task only
  // when the stored library holds its block.
  if (made && store.archive().collection.blocks.contains(*made)) session.taskCreated(*made);
}

void toggleTask(AppStore& store, const QString& blockID) {
  const Block* block = store.archive().collection.blocks.find(blockID);
  if (!block || block->kind != BlockKind::todo) return;
  // The new state is the opposite of the stored one. The read-only test is left to completeTasks.
  completeTasks(store, {blockID}, !block->checked);
}

void planTasks(AppStore& store, const std::vector<QString>& blockIDs, std::optional<TaskDay> day) {
  if (store.readOnly()) return;
  const DateEnvironment dates = storeDates(store);
  ContentTransaction transaction;
  transaction.label = QStringLiteral("Plan tasks");
  transaction.scope = undoScopes::tasks;
  transaction.changesWriting = true;
  commitContentChange(store, transaction, [&](Collection& library) {
    // Each id is tested against the library being edited, so an unsuitable one is skipped while
    // the others are still planned in the same step.
    for (const QString& id : blockIDs)
      if (availableTodo(library, id)) planTask(library, id, day, dates);
  });
}

void updateTaskPlan(AppStore& store, const QString& blockID, const TaskPlanning& planning,
                    const std::vector<DateMention>& inlineReminders) {
  if (!availableTodo(store.archive().collection, blockID) || store.readOnly()) return;
  ContentTransaction transaction;
  transaction.label = QStringLiteral("Plan task");
  transaction.scope = currentViewScope(store);
  transaction.changesWriting = true;
  commitContentChange(store, transaction, [&](Collection& library) {
    // Dereferenced without a test because availableTodo found the block just before the commit.
    Block block = *library.blocks.find(blockID);
    TaskPlanning stored = planning;
    // These three fields come from the block, whatever the planner passed in them. A block without
    // task data gets false and no dates.
    stored.standalone = block.task && block.task->standalone;
    stored.created = block.task ? block.task->created : std::nullopt;
    stored.completed = block.task ? block.task->completed : std::nullopt;
    block.task = stored;
    for (TextMark& mark : block.marks) {
      if (!mark.dateMention) continue;
      // Chips are matched by id: a mark with no given chip stays as it is, and a given chip with
      // no mark is ignored.
      const auto given = std::ranges::find_if(inlineReminders,
                                              [&](const DateMention& chip) { return chip.id == mark.dateMention->id; });
      if (given != inlineReminders.end()) mark.dateMention = *given;
    }
    // The block above is a copy, so its new planning and marks reach the library only here.
    library.blocks.set(blockID, std::move(block));
  });
}

void openTaskFromList(AppStore& store, OpeningContext& context, const QString& blockID) {
  const Collection& library = store.archive().collection;
  if (!availableTodo(library, blockID)) return;
  TaskListSeam& session = store.taskSession();
  // Selection comes before the choice of how to open, so a task with neither a thought nor the
  // standalone flag is still selected.
  session.select(blockID, false, false);
  const ContentRef ref = ContentRef::block(blockID);
  if (const Thought* thought = source(library, ref)) {
    openPassage(store, context, blockID, ContentRef::thought(thought->id), false, true);
    return;
  }
  const Block* block = library.blocks.find(blockID);
  if (!block->task || !block->task->standalone) return;
  session.beginEditing(blockID);
  store.renewEditorFocusToken();
}

} // namespace velmora

/*
 * Checks whether a task can go to another thought, moves it and announces the result. moveTask
 * returns the reason from taskMoveCheck unchanged, or commits the move and then reads the store
 * again for the destination's title and the time of the step. The same notice goes to the task
 * list, together with that time, and to the interface state.
 */
#include "Velmora/store/TaskMove.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"
#include "Velmora/store/Transactions.h"

#include "core/model/Availability.h"
#include "core/model/BlockMoves.h"
#include "core/model/ReadableText.h"

namespace velmora {

namespace {

constexpr int kNoticeTitleLimit = 72;

// The time at which the newest undoable step in the tasks scope was made; none when the scope has
// no history or its undo stack is empty.
std::optional<Timestamp> newestTaskStep(const Archive& archive) {
  const History* history = archive.history.find(undoScopes::tasks);
  if (!history || history->undo.empty()) return std::nullopt;
  return history->undo.back().time;
}

} // namespace

QString taskMoveMessage(TaskMoveFailure failure) {
  switch (failure) {
  case TaskMoveFailure::readOnly:
    return QStringLiteral(
        "Writing is read-only during recovery. You can move this task when writing is available again.");
  case TaskMoveFailure::taskUnavailable: return QStringLiteral("This task is no longer available to move.");
  case TaskMoveFailure::destinationUnavailable:
    return QStringLiteral("That thought is no longer available. Choose another destination.");
  case TaskMoveFailure::alreadyThere:
    return QStringLiteral("This task is already in that thought. Choose another destination.");
  }
  // Reached only by a value outside the enum. As the switch has no default, a compiler can warn
  // when a new failure gets no sentence.
  return {};
}

QString movedTaskDestinationTitle(const Collection& library, const QString& thoughtID) {
  const ContentRef ref = ContentRef::thought(thoughtID);
  if (std::optional<QString> title = generatedTitle(library, ref)) return *title;
  const QString text = preview(library, ref, kNoticeTitleLimit);
  if (!text.isEmpty()) return text;
  return QStringLiteral("Untitled thought");
}

std::expected<void, TaskMoveFailure> taskMoveCheck(const AppStore& store, const QString& taskID,
                                                   const QString& thoughtID) {
  if (store.readOnly()) return std::unexpected(TaskMoveFailure::readOnly);
  const Collection& library = store.archive().collection;
  const ContentRef task = ContentRef::block(taskID);
  const Block* block = library.blocks.find(taskID);
  // A missing block, one that is not a to-do and one no longer available all get the same answer.
  if (!block || block->kind != BlockKind::todo || !isAvailable(library, task))
    return std::unexpected(TaskMoveFailure::taskUnavailable);
  const Thought* destination = library.thoughts.find(thoughtID);
  if (!destination || destination->trashed) return std::unexpected(TaskMoveFailure::destinationUnavailable);
  // A task that no thought holds has a null holder, so it cannot be refused as already there.
  const Thought* holder = source(library, task);
  if (holder && holder->id == thoughtID) return std::unexpected(TaskMoveFailure::alreadyThere);
  return {};
}

std::expected<void, TaskMoveFailure> moveTask(AppStore& store, const QString& taskID, const QString& thoughtID) {
  // The result converts to true on success, so !refused is the failing case.
  if (auto refused = taskMoveCheck(store, taskID, thoughtID); !refused) return refused;
  ContentTransaction transaction;
  transaction.label = QStringLiteral("Move task");
  // newestTaskStep reads this same scope below; the two must stay equal for the list to get this
  // move's time.
  transaction.scope = undoScopes::tasks;
  const auto entry =
      commitContentChange(store, transaction, [&](Collection& next) { moveBlock(next, taskID, thoughtID); });
  // The model refuses what the checks above let through only for a block it
  // cannot lift out (no owner that holds it): nothing moved.
  if (!entry) return std::unexpected(TaskMoveFailure::taskUnavailable);

  const QString notice = QStringLiteral("Moved to \u201C") +
                         movedTaskDestinationTitle(store.archive().collection, thoughtID) + QStringLiteral("\u201D.");
  // The time has to be read after the commit: before it, the newest tasks step would be an earlier
  // one, or none.
  store.taskSession().recordMovedTask(notice, newestTaskStep(store.archive()));
  store.updateInterface([&](InterfaceState& ui) { ui.notice = notice; });
  return {};
}

} // namespace velmora

#pragma once
// Sending one task, with the blocks nested under it, to the end of another
// thought's writing. The refusals are tested in the order of the enum and a
// refusal changes nothing; checking and moving happen in one GUI-thread step,
// so nothing can change the library in between. A move is one "Move task"
// step in the "tasks" scope, announced by the notice "Moved to “…”." on the
// store and remembered by the task list, from which the notice offers Undo.

#include <QString>

#include <expected>

namespace velmora {

class AppStore;
struct Collection;

enum class TaskMoveFailure { readOnly, taskUnavailable, destinationUnavailable, alreadyThere };

// The sentence the move picker shows for a refusal.
QString taskMoveMessage(TaskMoveFailure failure);

// The title a destination is announced by in `library` (taken after the
// move, so an empty destination is named by the moved task's own text).
QString movedTaskDestinationTitle(const Collection& library, const QString& thoughtID);

// Why `taskID` cannot go to `thoughtID` now, checked without moving.
std::expected<void, TaskMoveFailure> taskMoveCheck(const AppStore& store, const QString& taskID,
                                                   const QString& thoughtID);

std::expected<void, TaskMoveFailure> moveTask(AppStore& store, const QString& taskID, const QString& thoughtID);

} // namespace velmora

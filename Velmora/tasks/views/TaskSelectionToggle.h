#pragma once
// Ctrl+Return on the task list: the selected tasks that are still available
// to-dos are completed, or reopened when every one of them is done already.
// Nothing selected, or nothing left after the check, changes nothing.

namespace velmora {

class AppStore;
class TaskListSession;

void toggleSelectedTasks(AppStore& store, const TaskListSession& list);

} // namespace velmora

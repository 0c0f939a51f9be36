#include "Velmora/tasks/views/TaskSelectionToggle.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/TaskCompletion.h"
#include "Velmora/tasks/TaskListSession.h"

#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

void toggleSelectedTasks(AppStore& store, const TaskListSession& list) {
  const Collection& library = store.archive().collection;
  std::vector<QString> ids;
  bool allDone = true;
  for (const QString& id : list.state().selected) {
    const Block* block = library.blocks.find(id);
    if (!block || block->kind != BlockKind::todo || !isAvailable(library, ContentRef::block(id))) continue;
    ids.push_back(id);
    allDone = allDone && block->checked;
  }
  if (ids.empty()) return;
  // The set has no order of its own; the step lists the tasks as the list does.
  std::ranges::sort(ids);
  completeTasks(store, ids, !allDone);
}

} // namespace velmora

#include "Velmora/store/TaskCompletion.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"

#include "core/model/Availability.h"

#include <QSet>

namespace velmora {

void completeTasks(AppStore& store, const std::vector<QString>& ids, bool checked) {
  const Timestamp now = store.clock().now();
  ContentTransaction transaction;
  transaction.label = checked ? QStringLiteral("Complete task") : QStringLiteral("Reopen task");
  if (store.interface().browsingTasks) transaction.scope = undoScopes::tasks;
  transaction.reconcileSuggestions = false;
  transaction.changesWriting = true;
  commitContentChange(store, transaction, [&](Collection& library) {
    for (const QString& id : QSet<QString>(ids.begin(), ids.end())) {
      const Block* stored = library.blocks.find(id);
      if (!stored || stored->kind != BlockKind::todo || stored->checked == checked) continue;
      if (!isAvailable(library, ContentRef::block(id))) continue;
      Block block = *stored;
      block.checked = checked;
      if (!block.task) block.task = TaskPlanning::make(false, std::nullopt);
      block.task->completed = checked ? std::optional<Timestamp>(now) : std::nullopt;
      library.blocks.set(id, std::move(block));
    }
  });
}

} // namespace velmora

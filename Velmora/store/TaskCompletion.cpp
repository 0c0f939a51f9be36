#include "Velmora/store/TaskCompletion.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ContentTransaction.h"

#include "core/tasks/TaskEdits.h"

#include <QSet>

namespace velmora {

void completeTasks(AppStore& store, const std::vector<QString>& ids, bool checked) {
  if (store.readOnly()) return;
  const Timestamp now = store.clock().now();
  Collection changed = store.archive().collection;
  if (setTaskCompletion(changed, ids, checked, now).isEmpty()) return;

  // Completed rows stay on Today and All until the list is left.
  TaskListSeam& session = store.taskSession();
  if (checked && session.state().page != TaskListPage::completed) {
    // The shown rows are looked up among the few asked for, not the other
    // way round: a page can list tens of thousands.
    const QSet<QString> asked(ids.begin(), ids.end());
    QSet<QString> shown;
    for (const QString& id : session.selectableVisibleIDs())
      if (asked.contains(id)) shown.insert(id);
    std::vector<QString> kept;
    for (const QString& id : ids)
      if (shown.contains(id)) kept.push_back(id);
    if (!kept.empty()) session.retain(kept);
  }

  ContentTransaction transaction;
  transaction.label = checked ? QStringLiteral("Complete task") : QStringLiteral("Reopen task");
  if (store.interface().browsingTasks) transaction.scope = undoScopes::tasks;
  transaction.reconcileSuggestions = false;
  transaction.changesWriting = true;
  commitContentChange(store, transaction, [&](Collection& library) { library = std::move(changed); });
}

} // namespace velmora

#include "Velmora/tasks/views/TaskWorkspaceChoices.h"

#include "Velmora/store/DestinationContexts.h"

#include <QCollator>

#include <algorithm>

namespace velmora {

std::vector<TaskWorkspaceChoice> taskWorkspaceChoices(const std::vector<Workspace>& saved, const Collection& library) {
  const DestinationContexts contexts = DestinationContexts::build(library, false);
  std::vector<TaskWorkspaceChoice> choices;
  for (const Workspace& workspace : saved)
    if (workspace.saved && !workspace.trashed)
      choices.push_back({workspace.id, contexts.workspaceTitle(workspace.id, library)});
  sortTaskWorkspaceChoices(choices);
  return choices;
}

void sortTaskWorkspaceChoices(std::vector<TaskWorkspaceChoice>& choices) {
  QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::ranges::stable_sort(choices, [&](const TaskWorkspaceChoice& a, const TaskWorkspaceChoice& b) {
    return collator.compare(a.title, b.title) < 0;
  });
}

QString taskWorkspaceTitle(const std::optional<QString>& workspaceID, const Collection& library) {
  if (!workspaceID || !library.workspaces.contains(*workspaceID)) return QStringLiteral("Everywhere");
  return DestinationContexts::build(library, true).workspaceTitle(*workspaceID, library);
}

} // namespace velmora

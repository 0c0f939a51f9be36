/*
 * Turns the saved workspaces into titled, sorted menu entries and gives the title of the one being
 * filtered by. Both paths word titles through the same label set, but only the second counts
 * trashed workspaces.
 */
#include "Velmora/tasks/views/TaskWorkspaceChoices.h"

#include "Velmora/store/ContextLabelParts.h"

#include <QCollator>

#include <algorithm>

namespace velmora {

namespace {

// A workspace's title reads only the workspaces' labels, so the thoughts'
// same-title groups are never made.
DestinationContexts workspaceLabelsOnly(const Collection& library, bool includingTrashed) {
  // Only the workspace labels are filled in, so the result should be used for workspace titles
  // alone.
  DestinationContexts contexts;
  contexts.workspaces = savedWorkspaceLabels(library, includingTrashed);
  return contexts;
}

} // namespace

std::vector<TaskWorkspaceChoice> taskWorkspaceChoices(const std::vector<Workspace>& saved, const Collection& library) {
  const DestinationContexts contexts = workspaceLabelsOnly(library, false);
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
  // Titles that differ only in case, such as "Home" and "home", compare equal and keep their
  // incoming order.
  std::ranges::stable_sort(choices, [&](const TaskWorkspaceChoice& a, const TaskWorkspaceChoice& b) {
    return collator.compare(a.title, b.title) < 0;
  });
}

QString taskWorkspaceTitle(const std::optional<QString>& workspaceID, const Collection& library) {
  if (!workspaceID || !library.workspaces.contains(*workspaceID)) return QStringLiteral("Everywhere");
  // A filter can still name a trashed workspace until the screen resets it, so trashed labels are
  // included here.
  return workspaceLabelsOnly(library, true).workspaceTitle(*workspaceID, library);
}

} // namespace velmora

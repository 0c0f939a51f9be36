#pragma once
// The entries of the tasks screen's workspace menu after "Everywhere": the
// saved workspaces not in the Trash, by title in natural order (case
// ignored, digits compared by value, so "Item 2" comes before "Item 10"),
// equal titles in the order the store lists them. The order is the Library
// page's, fixed whatever the process's locale: the C locale would compare
// digits as text.

#ifndef Q_MOC_RUN
#include "core/model/Collection.h"
#endif

#include <QString>

#include <vector>

namespace velmora {

struct TaskWorkspaceChoice {
  QString id;
  QString title;
  friend bool operator==(const TaskWorkspaceChoice&, const TaskWorkspaceChoice&) = default;
};

// `saved` in the store's order.
std::vector<TaskWorkspaceChoice> taskWorkspaceChoices(const std::vector<Workspace>& saved, const Collection& library);
// Sorts by title in natural order; equal titles keep their order.
void sortTaskWorkspaceChoices(std::vector<TaskWorkspaceChoice>& choices);
// The menu's label: the filtered workspace's title, or "Everywhere" when
// none is set or the library has no such workspace.
QString taskWorkspaceTitle(const std::optional<QString>& workspaceID, const Collection& library);

} // namespace velmora

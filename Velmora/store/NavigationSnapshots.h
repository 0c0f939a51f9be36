#pragma once
// Page snapshots that a place of the back and forward history carries. The
// screens that own them (search palette, library page, history browser, task
// list) fill these in; until then a snapshot only says that its page was
// showing.

#include "Velmora/store/PaletteSelection.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// The search palette as it stood: its query and scope, the hits last
// published and the highlight, the failure of search by meaning, and the
// marks of the search that finished (none while one ran). The default value
// is the palette's blank state: the blank overview counts as finished.
struct SearchSnapshot {
  QString query;
  std::vector<SearchMatch> matches;
  PaletteSelection selection;
  std::optional<QString> error;
  std::optional<QString> completedQuery = QString();
  std::optional<SearchCredential> credentialState;
  SearchScope scope = SearchScope::all;
  std::optional<SearchContentRevision> contentRevision;

  friend bool operator==(const SearchSnapshot&, const SearchSnapshot&) = default;
};
struct LibrarySnapshot {
  friend bool operator==(const LibrarySnapshot&, const LibrarySnapshot&) = default;
};
struct ActivitySnapshot {
  friend bool operator==(const ActivitySnapshot&, const ActivitySnapshot&) = default;
};

// The task screen's pages, in the order of its tabs.
enum class TaskListPage { today, all, completed };
// How the Today and All pages order their rows, in the order of the menu.
enum class TaskListSort { dueDate, recentlyAdded };

// What the task list shows: the page, the workspace it is limited to, the
// filter text as typed, the selected rows, the row at the top of the view
// and the sort chosen on Today and on All (Completed reads All's; none
// means by due date).
struct TaskListSnapshot {
  TaskListPage page = TaskListPage::today;
  std::optional<QString> workspaceID;
  QString query;
  QSet<QString> selected;
  std::optional<QString> scrollID;
  std::optional<TaskListSort> todaySort;
  std::optional<TaskListSort> allSort;

  // The sort in effect on a page.
  TaskListSort sort() const {
    const std::optional<TaskListSort>& chosen = page == TaskListPage::today ? todaySort : allSort;
    return chosen.value_or(TaskListSort::dueDate);
  }

  friend bool operator==(const TaskListSnapshot&, const TaskListSnapshot&) = default;
};

} // namespace velmora

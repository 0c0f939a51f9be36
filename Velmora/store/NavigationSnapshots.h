#pragma once
// Page snapshots that a place of the back and forward history carries. The
// screens that own them (search palette, library page, history browser, task
// list) fill these in; until then a snapshot only says that its page was
// showing.

#include "Velmora/store/PaletteSelection.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchScope.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#ifndef Q_MOC_RUN
#include "core/activity/ActivityKind.h"
#include "core/activity/ActivityTimeline.h"
#include "core/foundation/SharedVector.h"
#include "core/foundation/Timestamp.h"
#endif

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
// The Library page as it stood: the filter as typed, the category, the rows
// of the last finished load with the filter, category and content revision
// they were loaded for, the highlight and the row scrolled to. Neither the
// loading flag nor an error travels with it. The rows are shared with the
// page: leaving it records its place without copying every row (a hundred
// thousand at a million blocks).
struct LibrarySnapshot {
  QString query;
  SearchScope scope = SearchScope::thoughts;
  SharedVector<SearchMatch> matches;
  PaletteSelection selection;
  std::optional<QString> scrollID;
  std::optional<QString> loadedQuery;
  std::optional<SearchScope> loadedScope;
  std::optional<SearchContentRevision> contentRevision;

  friend bool operator==(const LibrarySnapshot&, const LibrarySnapshot&) = default;
};
// What the history screen shows: the day the rail is anchored to, the
// filters of the overview and of the open day (none: the overview), the
// rail's last reported position and the request that scrolls it, the full
// day's top row, the keyboard selection, the open details and how many rows
// they show, and the groups of the last finished load. Groups are an
// implicitly shared list, so copying a snapshot into the back and forward
// history costs nothing until one side edits them. Only `anchor` outlives
// the program (the "historyAnchor" preference).
struct ActivitySnapshot {
  Timestamp anchor;
  QString query;
  ActivityScope scope = ActivityScope::all;
  std::optional<Timestamp> day;
  QString dayQuery;
  ActivityScope dayScope = ActivityScope::all;
  std::optional<Timestamp> scrollID;
  std::optional<double> railOffset;
  bool atLatest = true;
  QUuid scrollRequest = QUuid::createUuid();
  std::optional<QString> rowID;
  std::optional<QString> selection;
  QSet<QString> expanded;
  QList<ActivityGroup> groups;
  QUuid groupsVersion = QUuid::createUuid();
  QHash<QString, int> detailLimits;
  bool loaded = false;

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

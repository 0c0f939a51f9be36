#pragma once
// What the sidebar's sections list, as a value computed from the store:
// "Pinned" (the pinned saved workspaces in pin order), "Workspaces" (up to 5
// recent saved ones not pinned) and "Thoughts" (up to 8 recent live ones),
// each left out while empty; every row with its title, context label and
// highlight. The sidebar compares it with what it shows and rebuilds its
// rows only when it differs.
//
// Context labels are followed from one library to the next at the cost of
// what changed (ListedContexts), not worked out over the whole library.

#include "Velmora/store/ListedContexts.h"

#include "core/model/Collection.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class AppStore;

struct SidebarItem {
  bool workspace = false;
  QString id;
  QString title;
  std::optional<QString> context;
  bool selected = false;

  friend bool operator==(const SidebarItem&, const SidebarItem&) = default;
};

struct SidebarSectionContent {
  QString id;
  QString title;
  std::optional<QString> help;
  bool expanded = true;
  std::vector<SidebarItem> items;

  friend bool operator==(const SidebarSectionContent&, const SidebarSectionContent&) = default;
};

class SidebarContent {
public:
  // The sections as the store stands now.
  std::vector<SidebarSectionContent> sections(const AppStore& store);

private:
  // The recent workspaces, worked out again only when the workspaces, the
  // pinned ones or the remembered order changed (a keystroke changes none).
  const std::vector<QString>& recentWorkspaces(const AppStore& store);

  struct RecentWorkspaces {
    Collection::Workspaces workspaces;
    std::vector<QString> remembered;
    std::vector<QString> pinned;
    std::vector<QString> ids;
  };
  std::optional<RecentWorkspaces> recent_;
  ListedContexts contexts_;
};

// A workspace row is highlighted while its workspace is the session's and
// no page covers it; a thought row while its thought (not a block of it) is
// focused outside any workspace, off the canvas, with no page over it.
bool sidebarWorkspaceSelected(const AppStore& store, const QString& workspaceID);
bool sidebarThoughtSelected(const AppStore& store, const QString& thoughtID);

} // namespace velmora

/*
 * Computes the sidebar's sections from the store on each call to sections(). The thoughts to list
 * are picked first, since their ids tell the followed context labels which thoughts to cover; then
 * three sections are filled and the empty ones dropped. Two things last between calls: the recent
 * workspaces, with the inputs they came from, and the labels, which move on from the previous
 * library. So one SidebarContent should be kept and asked again, not made afresh for each update.
 */
#include "Velmora/library/views/SidebarContent.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/SidebarRecents.h"

#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>

namespace velmora {

namespace {

// The settings, a browser destination, the task browser and the trash each count as covering the
// content; while one is up no row is highlighted, though the session still names its workspace or
// thought.
bool pageCoversContent(const InterfaceState& ui) {
  return ui.showSettings || ui.browserDestination || ui.browsingTasks || ui.showTrash;
}

std::optional<QString> labelOf(const QHash<QString, QString>& labels, const QString& id) {
  const auto found = labels.constFind(id);
  return found == labels.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

bool sidebarWorkspaceSelected(const AppStore& store, const QString& workspaceID) {
  return !pageCoversContent(store.interface()) && store.archive().session.workspaceID == workspaceID;
}

bool sidebarThoughtSelected(const AppStore& store, const QString& thoughtID) {
  const AppSession& session = store.archive().session;
  return !pageCoversContent(store.interface()) && !session.workspaceID && !session.onCanvas &&
         session.focused == ContentRef::thought(thoughtID);
}

namespace {

constexpr std::size_t kSidebarThoughts = 8;

// The remembered live thoughts, then the most recently opened ones, 8 at
// most: the order sidebarThoughtIDs() gives, without listing every live
// thought first (this runs after every publication).
std::vector<QString> listedThoughtIDs(const AppStore& store) {
  const Collection& library = store.archive().collection;
  std::vector<QString> ids;
  // Passing over ids already taken matters because a remembered thought turns up again among the
  // live ones. With three remembered, one of them trashed, two come from the first loop and up to
  // six from the second.
  const auto take = [&](const QString& id) {
    if (ids.size() < kSidebarThoughts && std::ranges::find(ids, id) == ids.end()) ids.push_back(id);
  };
  for (const QString& id : store.interface().sidebarHistory.thoughts)
    if (const Thought* thought = library.thoughts.find(id); thought && !thought->trashed) take(id);
  for (const Thought& thought : store.liveThoughts()) {
    if (ids.size() == kSidebarThoughts) break;
    take(thought.id);
  }
  return ids;
}

} // namespace

const std::vector<QString>& SidebarContent::recentWorkspaces(const AppStore& store) {
  const Collection::Workspaces& workspaces = store.archive().collection.workspaces;
  const InterfaceState& ui = store.interface();
  // The result is kept beside the three inputs it was made from, and a difference in one of them
  // makes it anew. Should recentWorkspaceIDs() come to depend on something else, that must be
  // compared here too, or the list goes stale.
  if (!recent_ || !(recent_->workspaces == workspaces) || recent_->remembered != ui.sidebarHistory.workspaces ||
      recent_->pinned != ui.pinnedWorkspaceIDs)
    recent_ =
        RecentWorkspaces{workspaces, ui.sidebarHistory.workspaces, ui.pinnedWorkspaceIDs, recentWorkspaceIDs(store)};
  return recent_->ids;
}

std::vector<SidebarSectionContent> SidebarContent::sections(const AppStore& store) {
  const Collection& library = store.archive().collection;
  const InterfaceState& ui = store.interface();
  const std::vector<QString> thoughtIDs = listedThoughtIDs(store);
  const DestinationContexts& labels = contexts_.follow(library, QSet<QString>(thoughtIDs.begin(), thoughtIDs.end()));

  const auto workspaceItem = [&](const QString& id) {
    const Workspace* workspace = library.workspaces.find(id);
    return SidebarItem{true, id, workspace ? workspace->title : QStringLiteral("Workspace"),
                       labelOf(labels.workspaces, id), sidebarWorkspaceSelected(store, id)};
  };
  // Only folded sections are remembered, so one never folded counts as expanded. The id looked up
  // has to be the section's own.
  const auto expanded = [&](const QString& id) { return !ui.sidebarHistory.collapsed.contains(id); };

  std::vector<SidebarSectionContent> sections;
  SidebarSectionContent pinned{
      QStringLiteral("pinned"), QStringLiteral("Pinned"), std::nullopt, expanded(QStringLiteral("pinned")), {}};
  for (const QString& id : ui.pinnedWorkspaceIDs) {
    const Workspace* workspace = library.workspaces.find(id);
    if (workspace && workspace->saved && !workspace->trashed) pinned.items.push_back(workspaceItem(id));
  }
  SidebarSectionContent recent{QStringLiteral("workspaces"),
                               QStringLiteral("Workspaces"),
                               QStringLiteral("Recently used workspaces"),
                               expanded(QStringLiteral("workspaces")),
                               {}};
  for (const QString& id : recentWorkspaces(store))
    if (library.workspaces.find(id)) recent.items.push_back(workspaceItem(id));
  SidebarSectionContent thoughts{QStringLiteral("thoughts"),
                                 QStringLiteral("Thoughts"),
                                 QStringLiteral("Recently used thoughts"),
                                 expanded(QStringLiteral("thoughts")),
                                 {}};
  for (const QString& id : thoughtIDs) {
    thoughts.items.push_back(SidebarItem{false, id, displayName(library, ContentRef::thought(id)),
                                         labelOf(labels.thoughts, id), sidebarThoughtSelected(store, id)});
  }
  // The order here is the order of the sections returned.
  for (SidebarSectionContent* section : {&pinned, &recent, &thoughts})
    if (!section->items.empty()) sections.push_back(std::move(*section));
  return sections;
}

} // namespace velmora

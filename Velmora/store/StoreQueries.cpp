/*
 * Answers questions about an archive passed in by the caller, without reading the store. Workspace
 * and connection checks feed the selection functions, which change just the interface state they
 * are given. The live thought list is built once in full and can then be followed from one
 * thoughts map to the next; both paths share one ordering, which the binary searches depend on.
 */
#include "Velmora/store/StoreQueries.h"

#include "core/foundation/TextOrder.h"
#include "core/model/Availability.h"

#include <algorithm>

namespace velmora {

namespace {

// Ids break ties, so two different thoughts never compare as equal and a search by date and id
// lands on one exact place.
bool openedBefore(const Thought& a, const Thought& b) {
  if (a.opened != b.opened) return a.opened > b.opened;
  return textLess(a.id, b.id);
}

} // namespace

std::optional<Workspace> currentWorkspace(const Archive& archive, const StoreViewports& viewports) {
  const auto& id = archive.session.workspaceID;
  if (!id) return std::nullopt;
  const Workspace* stored = archive.collection.workspaces.find(*id);
  if (!stored || stored->trashed) return std::nullopt;
  return viewports.withCamera(*stored);
}

bool connectionIsVisible(const Archive& archive, const std::optional<Workspace>& current,
                         const Connection& connection) {
  if (!archive.session.onCanvas || !current) return false;
  const Collection& library = archive.collection;
  if (!library.connections.contains(connection.id())) return false;
  // An available end is not enough: its card must also lie on this workspace, or the line would
  // have nothing to attach to.
  auto placed = [&](const ContentRef& end) {
    return isAvailable(library, end) &&
           std::ranges::any_of(current->cards, [&](const Card& card) { return card.ref == end; });
  };
  return placed(connection.a) && placed(connection.b);
}

void dropHiddenConnection(InterfaceState& state, const Archive& archive, const std::optional<Workspace>& current) {
  if (state.selectedConnection && !connectionIsVisible(archive, current, state.selectedConnection->connection))
    state.selectedConnection.reset();
}

void selectShownConnection(InterfaceState& state, const Archive& archive, const std::optional<Workspace>& current,
                           const Connection& connection, std::optional<QPointF> anchor) {
  if (state.showTrash || state.showSearch || state.showSettings) return;
  if (!connectionIsVisible(archive, current, connection)) return;
  // Cleared only after both checks pass, so a refused connection leaves the present selection
  // alone.
  state.selectedCard.reset();
  state.selectedConnection = CanvasConnectionSelection{connection, anchor};
}

LiveThoughts liveThoughtsOf(const Collection& library) {
  // The map's entries are shared nodes that stay put while the map (or a
  // later one sharing them) lives, so the list holds references: copying
  // every thought cost the start-up its time and megabytes.
  LiveThoughts live;
  live.reserve(std::size_t(library.thoughts.size()));
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (!thought.trashed) live.push_back(std::cref(thought));
  });
  std::ranges::sort(live, openedBefore);
  return live;
}

bool followLiveThoughts(LiveThoughts& live, const Collection::Thoughts& before, const Collection::Thoughts& after) {
  // Past this many, one pass over the map and a sort cost less than moving
  // each into place.
  constexpr std::size_t kFollowedThoughts = 32;
  // Each pair is the thought before and after; a null first means added, a null second means
  // removed. The pointers lead into the two maps, so nothing is copied.
  std::vector<std::pair<const Thought*, const Thought*>> changes;
  bool tooMany = false;
  auto note = [&](const Thought* was, const Thought* now) {
    // The 33rd difference sets the flag, and the list is then left untouched.
    if (changes.size() == kFollowedThoughts) tooMany = true;
    if (!tooMany) changes.emplace_back(was, now);
  };
  Collection::Thoughts::diff(
      before, after, [&](const QString&, const Thought& now) { note(nullptr, &now); },
      [&](const QString&, const Thought& was) { note(&was, nullptr); },
      [&](const QString&, const Thought& was, const Thought& now) { note(&was, &now); });
  if (tooMany) return false;
  for (const auto& [was, now] : changes) {
    if (was && !was->trashed) {
      // Searched by the old value, because the list is still sorted by it. With dates 9, 7, 5 and
      // the last changed to 8, the entry is found at 5 and erased, then inserted before 7, giving
      // 9, 8, 7. A different id at that place means the list does not match the earlier map.
      const auto at = std::ranges::lower_bound(live, *was, openedBefore);
      if (at == live.end() || at->get().id != was->id) return false;
      live.erase(at);
    }
    if (now && !now->trashed) live.insert(std::ranges::lower_bound(live, *now, openedBefore), std::cref(*now));
  }
  return true;
}

std::optional<QString> newestLiveThought(const Collection& library) {
  const Thought* newest = nullptr;
  // One pass keeps the best so far, and a library without live thoughts gives no id.
  for (const auto& [id, thought] : library.thoughts)
    if (!thought.trashed && (!newest || openedBefore(thought, *newest))) newest = &thought;
  if (!newest) return std::nullopt;
  return newest->id;
}

} // namespace velmora

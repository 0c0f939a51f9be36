/*
 * Finds the content connected to a thought or block and chooses or builds a canvas workspace for
 * exploring it. workspaceForExploring looks for an existing workspace that already shows the
 * content, and exploration builds a new one with the content at its centre and its linked content
 * in rings around it. The order linked returns decides which ring place each card gets. The
 * library is only read here, so storing a new workspace is up to the caller.
 */
#include "core/model/Explorations.h"

#include "core/foundation/TextOrder.h"
#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace velmora {

namespace {

// Tied to the angle step of pi / 3 in explorationRingPosition: six steps make one full turn, so
// changing one means changing the other.
constexpr int kCardsPerRing = 6;
constexpr double kRingStepX = 470;
constexpr double kRingStepY = 340;

} // namespace

std::vector<ContentRef> linked(const Collection& library, const ContentRef& ref) {
  struct Entry {
    QString name;
    QString connectionID;
    ContentRef other;
  };
  // Each name is computed once, not once per comparison.
  std::vector<Entry> entries;
  for (const auto& [id, connection] : library.connections) {
    std::optional<ContentRef> other;
    if (connection.a == ref)
      other = connection.b;
    else if (connection.b == ref)
      other = connection.a;
    // Gives one entry per connection, not per distinct content.
    if (!other || !isAvailable(library, *other)) continue;
    entries.push_back({displayName(library, *other), id, *other});
  }
  // Equal names fall back to the connection ids, so the order never depends
  // on how the map happens to iterate.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int byName = compareText(a.name, b.name);
    return byName != 0 ? byName < 0 : textLess(a.connectionID, b.connectionID);
  });
  std::vector<ContentRef> refs;
  refs.reserve(entries.size());
  for (Entry& entry : entries) refs.push_back(std::move(entry.other));
  return refs;
}

// Position counts from 0. Position 7 gives ring 2 at 60 degrees, so x is 2 * 470 * 0.5 = 470 and y
// about 589.
CanvasPoint explorationRingPosition(int position) {
  const int ring = position / kCardsPerRing + 1;
  const double angle = (position % kCardsPerRing) * std::numbers::pi / 3;
  return {ring * kRingStepX * std::cos(angle), ring * kRingStepY * std::sin(angle)};
}

namespace {

bool showsCard(const Workspace& workspace, const ContentRef& ref, bool keptOnly) {
  return std::ranges::any_of(workspace.cards,
                             [&](const Card& card) { return card.ref == ref && (card.kept || !keptOnly); });
}

// The rank of a workspace as a place to explore `ref`; none when it does not qualify.
std::optional<int> explorationRank(const Workspace& workspace, const ContentRef& ref) {
  // A lower rank is better: saved and centred 0, saved with a kept card 1, unsaved but centred 2.
  // An unsaved workspace centred elsewhere never qualifies.
  if (workspace.trashed || !showsCard(workspace, ref, true)) return std::nullopt;
  const bool centred = workspace.center == ref;
  if (workspace.saved) return centred ? 0 : 1;
  if (centred) return 2;
  return std::nullopt;
}

} // namespace

const Workspace* workspaceForExploring(const Collection& library, const ContentRef& ref,
                                       const std::optional<QString>& currentID) {
  if (!isAvailable(library, ref)) return nullptr;
  if (currentID) {
    const Workspace* current = library.workspaces.find(*currentID);
    // The current workspace wins over any rank, and here a card that isn't kept is enough.
    if (current && !current->trashed && showsCard(*current, ref, false)) return current;
  }
  const Workspace* best = nullptr;
  int bestRank = 0;
  for (const auto& [id, workspace] : library.workspaces) {
    const std::optional<int> rank = explorationRank(workspace, ref);
    if (!rank) continue;
    // Equal ranks go to the latest opened, then to the smaller id, so map order doesn't matter.
    const bool better = !best || *rank < bestRank ||
                        (*rank == bestRank && (workspace.opened > best->opened ||
                                               (workspace.opened == best->opened && textLess(id, best->id))));
    if (better) {
      best = &workspace;
      bestRank = *rank;
    }
  }
  return best;
}

Workspace exploration(const Collection& library, const ContentRef& ref, Timestamp now, QString id) {
  Workspace workspace;
  workspace.id = std::move(id);
  workspace.title = generatedTitle(library, ref).value_or(QStringLiteral("Untitled workspace"));
  workspace.center = ref;
  workspace.opened = now;
  Card centre;
  centre.ref = ref;
  // explorationRank requires a kept card even for the centre; without this, a later search would
  // pass over the workspace unless it was the current one.
  centre.kept = true;
  workspace.cards.push_back(std::move(centre));
  const std::vector<ContentRef> others = linked(library, ref);
  for (int i = 0; i < int(others.size()); ++i) {
    const CanvasPoint at = explorationRingPosition(i);
    Card card;
    card.ref = others[size_t(i)];
    card.x = at.x;
    card.y = at.y;
    workspace.cards.push_back(std::move(card));
  }
  return workspace;
}

} // namespace velmora

#include "Velmora/canvas/CanvasSuggestionPolicy.h"

#include "core/model/Availability.h"

#include <vector>

namespace velmora::CanvasSuggestionPolicy {

namespace {

// The thought a reference stands in: itself, or the thought holding a block.
std::optional<QString> owningThought(const Collection& library, const ContentRef& ref) {
  if (ref.isThought()) return ref.rawID;
  if (const Thought* thought = source(library, ref)) return thought->id;
  return std::nullopt;
}

bool overlaps(const Collection& library, const ContentRef& a, const ContentRef& b) {
  if (a == b) return true;
  if (a.isThought() == b.isThought()) return false;
  // A block and a thought overlap when the thought holds the block.
  const ContentRef& block = a.isBlock() ? a : b;
  const ContentRef& thought = a.isBlock() ? b : a;
  return owningThought(library, block) == thought.rawID;
}

bool overlapsAny(const Collection& library, const ContentRef& ref, const Workspace& workspace,
                 const Card* ignoring) {
  const auto counts = [&](const ContentRef& other) {
    return isAvailable(library, other) && overlaps(library, ref, other);
  };
  for (const Card& card : workspace.cards)
    if (&card != ignoring && counts(card.ref)) return true;
  for (const ContentRef& other : workspace.excluded)
    if (counts(other)) return true;
  for (const ContentRef& other : workspace.declined)
    if (counts(other)) return true;
  return false;
}

bool isDroppableSuggestion(const Card& card, const Workspace& workspace) {
  return card.suggested && !card.kept && !card.manuallyPlaced.value_or(false) && workspace.center != card.ref;
}

} // namespace

bool isEligible(const ContentRef& ref, const Workspace& workspace, const Collection& library) {
  return isAvailable(library, ref) && !overlapsAny(library, ref, workspace, nullptr);
}

bool reconcile(Collection& library) {
  std::vector<Workspace> changed;
  for (const auto& [id, workspace] : library.workspaces) {
    if (workspace.trashed) continue;
    Workspace next = workspace;
    std::vector<Card> kept;
    bool dropped = false;
    for (const Card& card : workspace.cards) {
      // A suggestion is judged against everything else on the workspace, not
      // against its own card.
      if (isDroppableSuggestion(card, workspace) &&
          (!isAvailable(library, card.ref) || overlapsAny(library, card.ref, workspace, &card))) {
        dropped = true;
        continue;
      }
      kept.push_back(card);
    }
    if (!dropped) continue;
    next.cards = std::move(kept);
    changed.push_back(std::move(next));
  }
  for (Workspace& workspace : changed) {
    const QString id = workspace.id;
    library.workspaces.set(id, std::move(workspace));
  }
  return !changed.empty();
}

} // namespace velmora::CanvasSuggestionPolicy

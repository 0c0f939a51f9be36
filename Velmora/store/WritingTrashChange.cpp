/*
 * Trashes a thought or a block in a library value, then repairs the layouts that the change leaves
 * with gaps. The trashing has to come first, because the repair asks isAvailable() of the changed
 * library about the cards and the centre. New layouts are worked out on copies and stored only
 * where they differ from the present ones.
 */
#include "Velmora/store/WritingTrashChange.h"

#include "core/model/Availability.h"
#include "core/model/Trash.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr double kColumnSpacing = 370;
constexpr double kRowSpacing = 320;

bool placedByHand(const Card& card) {
  return card.manuallyPlaced.value_or(false);
}

// The workspace laid out again, or none when it shows no unavailable card.
std::optional<Workspace> arranged(const Collection& library, const Workspace& workspace) {
  std::vector<bool> available;
  available.reserve(workspace.cards.size());
  for (const Card& card : workspace.cards) available.push_back(isAvailable(library, card.ref));
  if (std::ranges::all_of(available, [](bool is) { return is; })) return std::nullopt;

  Workspace changed = workspace;
  if (changed.center && !isAvailable(library, *changed.center)) changed.center.reset();
  std::vector<Card*> placed;
  // The flags were filled in the order of workspace.cards, and changed is a copy of that
  // workspace, so index i means the same card in both.
  for (std::size_t i = 0; i < changed.cards.size(); ++i)
    if (available[i] && !placedByHand(changed.cards[i])) placed.push_back(&changed.cards[i]);
  const auto count = static_cast<std::int64_t>(placed.size());
  for (std::int64_t i = 0; i < count; ++i) {
    // One card sits at x = 0, two at -370 and 0, and three or more use columns at -370, 0 and 370.
    // With five cards, i = 4 gives column 1 and row 1, so x = 0 and y = 320.
    placed[std::size_t(i)]->x = double(i % 3 - std::min<std::int64_t>(count, 2) + 1) * kColumnSpacing;
    placed[std::size_t(i)]->y = double(i / 3) * kRowSpacing;
  }
  return changed;
}

} // namespace

void arrangeWorkspacesAroundUnavailableCards(Collection& library) {
  // Gathered during the walk and stored after it, so that the workspaces aren't written while
  // forEach is still visiting them.
  std::vector<std::pair<QString, Workspace>> changes;
  library.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    if (workspace.trashed) return;
    if (std::optional<Workspace> changed = arranged(library, workspace); changed && !(*changed == workspace))
      changes.emplace_back(id, std::move(*changed));
  });
  for (auto& [id, workspace] : changes) library.workspaces.set(id, std::move(workspace));
}

void moveWritingToTrash(Collection& library, const ContentRef& ref, Timestamp now) {
  if (ref.isBlock()) {
    // Nested blocks go along, and the thought's references follow.
    trashBlock(library, ref.rawID, now);
  } else if (const Thought* thought = library.thoughts.find(ref.rawID)) {
    Thought trashed = *thought;
    trashed.trashed = now;
    library.thoughts.set(ref.rawID, std::move(trashed));
  }
  arrangeWorkspacesAroundUnavailableCards(library);
}

} // namespace velmora

#include "Velmora/canvas/CanvasSuggestionPolicy.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>

namespace velmora::CanvasSuggestionPolicy {

namespace {

bool listsBlock(const Collection& library, const QString& thoughtID, const QString& blockID) {
  const Thought* thought = library.thoughts.find(thoughtID);
  if (!thought || library.trashBlocks.contains(blockID)) return false;
  return std::ranges::find(thought->blocks, blockID) != thought->blocks.end();
}

// The writing a workspace already holds, kept as id sets so that judging
// one reference costs a few look-ups however many cards there are. Only
// available references may count against one, and only available ones are
// asked about: a held reference that overlaps an available one is then
// available itself (the same id, a block listed by that thought and not in
// the Trash, or the thought that lists that block), so availability is
// never asked of what is held. A block is tied to the thought that lists it
// through the location index.
class StandingWriting {
public:
  StandingWriting(const Collection& library, qsizetype expected) : library_(library) {
    thoughts_.reserve(expected);
    blocks_.reserve(expected);
  }

  void add(const ContentRef& ref) {
    if (ref.isThought()) {
      thoughts_.insert(ref.rawID);
      return;
    }
    blocks_.insert(ref.rawID);
    if (library_.trashBlocks.contains(ref.rawID) || !library_.blocks.contains(ref.rawID)) return;
    const BlockOwner owner = blockOwner(library_, ref.rawID);
    if (owner.thought && owner.listed) holders_.insert(owner.thought->id);
  }

  void add(const Workspace& workspace, bool cards) {
    if (cards)
      for (const Card& card : workspace.cards) add(card.ref);
    for (const ContentRef& ref : workspace.excluded) add(ref);
    for (const ContentRef& ref : workspace.declined) add(ref);
  }

  // `ref` must be available.
  bool overlaps(const ContentRef& ref) const {
    if (ref.isThought()) return thoughts_.contains(ref.rawID) || holders_.contains(ref.rawID);
    if (blocks_.contains(ref.rawID)) return true;
    const BlockOwner owner = blockOwner(library_, ref.rawID);
    return owner.thought && thoughts_.contains(owner.thought->id) && listsBlock(library_, owner.thought->id, ref.rawID);
  }

  bool admits(const ContentRef& ref) const { return isAvailable(library_, ref) && !overlaps(ref); }

private:
  const Collection& library_;
  QSet<QString> thoughts_;
  QSet<QString> blocks_;
  // Thoughts that list one of the blocks held.
  QSet<QString> holders_;
};

bool isRemovableSuggestion(const Card& card, const Workspace& workspace) {
  return card.suggested && !card.kept && !card.manuallyPlaced.value_or(false) && workspace.center != card.ref;
}

bool isSubstantive(const Block& block) {
  switch (block.kind) {
  case BlockKind::heading1:
  case BlockKind::heading2:
  case BlockKind::heading3:
  case BlockKind::divider:
    return false;
  default:
    return !plainText(block).trimmed().isEmpty();
  }
}

} // namespace

bool overlaps(const ContentRef& a, const ContentRef& b, const Collection& library) {
  if (a.isThought() == b.isThought()) return a.rawID == b.rawID;
  const ContentRef& block = a.isBlock() ? a : b;
  const ContentRef& thought = a.isBlock() ? b : a;
  return listsBlock(library, thought.rawID, block.rawID);
}

bool isEligible(const ContentRef& ref, const Workspace& workspace, const Collection& library) {
  if (!isAvailable(library, ref)) return false;
  StandingWriting standing(library, qsizetype(workspace.cards.size()));
  standing.add(workspace, true);
  return !standing.overlaps(ref);
}

std::vector<ContentRef> candidates(const std::vector<ContentRef>& refs, const Workspace& workspace,
                                   const Collection& library, const std::function<bool(const ContentRef&)>& expand) {
  std::vector<ContentRef> expanded;
  for (const ContentRef& ref : refs) {
    if (!expand || !expand(ref)) {
      expanded.push_back(ref);
      continue;
    }
    for (const Block& block : content(library, ref))
      if (isSubstantive(block)) expanded.push_back(ContentRef::block(block.id));
  }
  StandingWriting standing(library, qsizetype(workspace.cards.size()));
  standing.add(workspace, true);
  std::vector<ContentRef> result;
  QSet<QString> seen;
  for (const ContentRef& ref : expanded) {
    const QString key = ref.id();
    if (seen.contains(key)) continue;
    seen.insert(key);
    if (standing.admits(ref)) result.push_back(ref);
  }
  return result;
}

bool reconcile(Collection& library) {
  std::vector<Workspace> changed;
  for (const auto& [id, workspace] : library.workspaces) {
    if (workspace.trashed) continue;
    if (std::ranges::none_of(workspace.cards, [&](const Card& card) { return isRemovableSuggestion(card, workspace); }))
      continue;
    // The other cards first; each surviving suggestion joins them in card
    // order, so a later duplicate is judged against it.
    StandingWriting standing(library, qsizetype(workspace.cards.size()));
    for (const Card& card : workspace.cards)
      if (!isRemovableSuggestion(card, workspace)) standing.add(card.ref);
    standing.add(workspace, false);
    QSet<const Card*> dropped;
    for (const Card& card : workspace.cards) {
      if (!isRemovableSuggestion(card, workspace)) continue;
      if (standing.admits(card.ref)) standing.add(card.ref);
      else dropped.insert(&card);
    }
    if (dropped.isEmpty()) continue;
    Workspace next = workspace;
    next.cards.clear();
    for (const Card& card : workspace.cards)
      if (!dropped.contains(&card)) next.cards.push_back(card);
    changed.push_back(std::move(next));
  }
  for (Workspace& workspace : changed) {
    const QString id = workspace.id;
    library.workspaces.set(id, std::move(workspace));
  }
  return !changed.empty();
}

} // namespace velmora::CanvasSuggestionPolicy

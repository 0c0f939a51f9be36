#include "Velmora/canvas/CanvasSuggestionPolicy.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"

#include <QSet>

#include <algorithm>
#include <optional>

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

// The workspace without its suggestion cards that are no longer eligible,
// or none when every one stays (or the workspace is in the Trash). The other
// cards count first; each surviving suggestion joins them in card order, so
// a later duplicate is judged against it.
std::optional<Workspace> judged(const Workspace& workspace, const Collection& library) {
  if (workspace.trashed) return std::nullopt;
  if (std::ranges::none_of(workspace.cards, [&](const Card& card) { return isRemovableSuggestion(card, workspace); }))
    return std::nullopt;
  StandingWriting standing(library, qsizetype(workspace.cards.size()));
  for (const Card& card : workspace.cards)
    if (!isRemovableSuggestion(card, workspace)) standing.add(card.ref);
  standing.add(workspace, false);
  QSet<const Card*> dropped;
  for (const Card& card : workspace.cards) {
    if (!isRemovableSuggestion(card, workspace)) continue;
    if (standing.admits(card.ref))
      standing.add(card.ref);
    else
      dropped.insert(&card);
  }
  if (dropped.isEmpty()) return std::nullopt;
  Workspace next = workspace;
  next.cards.clear();
  for (const Card& card : workspace.cards)
    if (!dropped.contains(&card)) next.cards.push_back(card);
  return next;
}

bool store(std::vector<Workspace> changed, Collection& library) {
  for (Workspace& workspace : changed) {
    const QString id = workspace.id;
    library.workspaces.set(id, std::move(workspace));
  }
  return !changed.empty();
}

// What a change between two library values touched of all that judging a
// suggestion reads: a thought's record (its existence, trash state and
// list), and a block's record, trash state, index entry, whether a thought
// lists it and that thought's trash state. Found from the maps' differences,
// so it costs what the change changed; it may name more than moved, never
// less.
class TouchedWriting {
public:
  TouchedWriting(const Collection& before, const Collection& after) {
    if (before.blockLocations.has_value() != after.blockLocations.has_value()) {
      everything_ = true;
      return;
    }
    // A thought come, gone, trashed or restored: every block it lists,
    // and any whose entry names it, may have changed hands or availability.
    const auto whole = [&](const QString& id, const Thought& thought) {
      thoughts_.insert(id);
      ownersMoved_.insert(id);
      for (const QString& block : thought.blocks) blocks_.insert(block);
    };
    Collection::Thoughts::diff(before.thoughts, after.thoughts, whole, whole,
                               [&](const QString& id, const Thought& was, const Thought& is) {
                                 if (was.trashed.has_value() != is.trashed.has_value()) {
                                   whole(id, was);
                                   whole(id, is);
                                 } else {
                                   thoughts_.insert(id);
                                   addListingChanges(was.blocks, is.blocks);
                                 }
                               });
    const auto block = [&](const QString& id, const auto&) { blocks_.insert(id); };
    Collection::Blocks::diff(before.blocks, after.blocks, block, block,
                             [&](const QString& id, const Block&, const Block&) { blocks_.insert(id); });
    // Only whether a block is in the Trash counts, not since when.
    Collection::TrashDates::diff(before.trashBlocks, after.trashBlocks, block, block,
                                 [](const QString&, const Timestamp&, const Timestamp&) {});
    // An entry's position is only a hint; the thought it names counts.
    if (after.blockLocations)
      Collection::Locations::diff(*before.blockLocations, *after.blockLocations, block, block,
                                  [&](const QString& id, const BlockLocation& was, const BlockLocation& is) {
                                    if (was.thoughtID != is.thoughtID) blocks_.insert(id);
                                  });
  }

  bool everything() const { return everything_; }
  bool nothing() const { return thoughts_.isEmpty() && blocks_.isEmpty(); }

  // Whether the workspace holds touched writing.
  bool reaches(const Workspace& workspace, const Collection& after) const {
    if (workspace.trashed) return false;
    if (std::ranges::none_of(workspace.cards, [&](const Card& card) { return isRemovableSuggestion(card, workspace); }))
      return false;
    const auto touches = [&](const ContentRef& ref) { return touched(ref, after); };
    return std::ranges::any_of(workspace.cards, touches, &Card::ref) ||
           std::ranges::any_of(workspace.excluded, touches) || std::ranges::any_of(workspace.declined, touches);
  }

private:
  bool touched(const ContentRef& ref, const Collection& after) const {
    if (ref.isThought()) return thoughts_.contains(ref.rawID);
    if (blocks_.contains(ref.rawID)) return true;
    // Unchanged and not listed or unlisted, the block's owner is the same
    // thought; its entry may still name one that came, went or was trashed.
    if (ownersMoved_.isEmpty()) return false;
    const BlockLocation* entry = after.blockLocations ? after.blockLocations->find(ref.rawID) : nullptr;
    return entry && ownersMoved_.contains(entry->thoughtID);
  }

  // Only the ids between the lists' common start and common end can have
  // been listed or unlisted: Return adds one id in the middle of a long list.
  void addListingChanges(const std::vector<QString>& was, const std::vector<QString>& is) {
    const std::size_t shorter = std::min(was.size(), is.size());
    std::size_t start = 0;
    while (start < shorter && was[start] == is[start]) ++start;
    std::size_t end = 0;
    while (end < shorter - start && was[was.size() - 1 - end] == is[is.size() - 1 - end]) ++end;
    for (std::size_t i = start; i < was.size() - end; ++i) blocks_.insert(was[i]);
    for (std::size_t i = start; i < is.size() - end; ++i) blocks_.insert(is[i]);
  }

  bool everything_ = false;
  QSet<QString> thoughts_;
  QSet<QString> blocks_;
  QSet<QString> ownersMoved_;
};

bool isSubstantive(const Block& block) {
  switch (block.kind) {
  case BlockKind::heading1:
  case BlockKind::heading2:
  case BlockKind::heading3:
  case BlockKind::divider: return false;
  default: return !plainText(block).trimmed().isEmpty();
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
  for (const auto& [id, workspace] : library.workspaces)
    if (std::optional<Workspace> next = judged(workspace, library)) changed.push_back(std::move(*next));
  return store(std::move(changed), library);
}

bool reconcile(const Collection& before, Collection& after) {
  const TouchedWriting touched(before, after);
  if (touched.everything()) return reconcile(after);
  QSet<QString> changedWorkspaces;
  const auto note = [&](const QString& id, const Workspace&) { changedWorkspaces.insert(id); };
  Collection::Workspaces::diff(
      before.workspaces, after.workspaces, note, [](const QString&, const Workspace&) {},
      [&](const QString& id, const Workspace&, const Workspace&) { changedWorkspaces.insert(id); });
  if (touched.nothing() && changedWorkspaces.isEmpty()) return false;

  std::vector<Workspace> changed;
  for (const auto& [id, workspace] : after.workspaces) {
    if (!changedWorkspaces.contains(id) && !touched.reaches(workspace, after)) continue;
    if (std::optional<Workspace> next = judged(workspace, after)) changed.push_back(std::move(*next));
  }
  return store(std::move(changed), after);
}

} // namespace velmora::CanvasSuggestionPolicy

/*
 * Answers from a hash of earlier results, dropping just the entries a library change can touch.
 * needsOverview runs follow before the look-up, or a stale answer could be returned; follow diffs
 * the library against the copies last seen, and changed blocks reach their thoughts through an
 * index filled whenever an answer is worked out.
 */
#include "Velmora/intelligence/CanvasOverviewLengths.h"

#include "Velmora/intelligence/CanvasReadingPolicy.h"

namespace velmora {

bool CanvasOverviewLengths::needsOverview(const ContentRef& ref, const Collection& library) {
  if (ref.isBlock()) return false;
  follow(library);
  if (const auto found = answers_.constFind(ref.rawID); found != answers_.constEnd()) return *found;
  const bool answer = CanvasReadingPolicy::needsOverview(ref, library);
  ++computed_;
  answers_.insert(ref.rawID, answer);
  // A thought that does not exist has no blocks to follow; it is forgotten
  // when it appears (the thoughts differ then).
  if (const Thought* thought = library.thoughts.find(ref.rawID))
    for (const QString& id : thought->blocks)
      if (!listers_.contains(id, ref.rawID)) listers_.insert(id, ref.rawID);
  return answer;
}

void CanvasOverviewLengths::follow(const Collection& library) {
  // The first call has no answers to drop, so it only takes the copies later calls compare with.
  if (!seen_) {
    seen_ = true;
    thoughts_ = library.thoughts;
    blocks_ = library.blocks;
    trash_ = library.trashBlocks;
    return;
  }
  // Same trees: nothing to look at.
  if (library.thoughts == thoughts_ && library.blocks == blocks_ && library.trashBlocks == trash_) return;
  if (!(library.thoughts == thoughts_)) {
    // A changed thought is forgotten by its old record, because the index pairs were made from
    // that block list. An added one has no pairs, but may have an answer from when it was missing.
    Collection::Thoughts::diff(
        thoughts_, library.thoughts, [this](const QString& id, const Thought&) { forget(id, nullptr); },
        [this](const QString& id, const Thought& was) { forget(id, &was); },
        [this](const QString& id, const Thought& was, const Thought&) { forget(id, &was); });
  }
  const auto block = [this](const QString& id, const auto&) { forgetOwnersOf(id); };
  const auto changedBlock = [this](const QString& id, const auto&, const auto&) { forgetOwnersOf(id); };
  if (!(library.blocks == blocks_)) Collection::Blocks::diff(blocks_, library.blocks, block, block, changedBlock);
  if (!(library.trashBlocks == trash_))
    Collection::TrashDates::diff(trash_, library.trashBlocks, block, block, changedBlock);
  thoughts_ = library.thoughts;
  blocks_ = library.blocks;
  trash_ = library.trashBlocks;
}

void CanvasOverviewLengths::forget(const QString& thoughtID, const Thought* was) {
  answers_.remove(thoughtID);
  if (was)
    for (const QString& id : was->blocks) listers_.remove(id, thoughtID);
}

// A block listed by two thoughts drops both answers. The index pairs stay, and the contains check
// in needsOverview keeps them from doubling.
void CanvasOverviewLengths::forgetOwnersOf(const QString& blockID) {
  for (auto it = listers_.constFind(blockID); it != listers_.constEnd() && it.key() == blockID; ++it)
    answers_.remove(it.value());
}

} // namespace velmora

/*
 * Tells whether the blocks an editor shows equal what the library holds for a reference.
 * showsStoredContent compares them all. StoredContentCheck keeps the library that last matched
 * and, while noted edits account for every generation since, compares only the edited blocks and
 * the differences between the two libraries. Edits must therefore be noted one by one with their
 * generations; a gap just leads to the full comparison.
 */
#include "Velmora/editor/document/StoredContent.h"

#include "core/model/Availability.h"

namespace velmora {

namespace {

// The paragraph an editor shows for a thought without readable blocks.
bool isPlaceholderParagraph(const Block& block) {
  // Comparing with a freshly made block under the same id rejects a paragraph that has text or any
  // other field set.
  return block == Block::make(block.id, BlockKind::paragraph, QString());
}

bool showsThought(const Collection& library, const Thought& thought, std::span<const Block> shown) {
  std::size_t next = 0;
  // Missing and trashed blocks are skipped and the rest must match in order: for a, b, c with b in
  // the Trash, the editor must show a, c.
  for (const QString& id : thought.blocks) {
    const Block* stored = library.blocks.find(id);
    if (!stored || library.trashBlocks.find(id)) continue;
    if (next >= shown.size() || !(shown[next] == *stored)) return false;
    ++next;
  }
  if (next == shown.size()) return true;
  // Shown blocks are left over here. That is accepted only when the thought had no readable block
  // and the one shown is the empty placeholder.
  return next == 0 && shown.size() == 1 && isPlaceholderParagraph(shown.front());
}

bool showsBlockGroup(const Collection& library, const ContentRef& ref, std::span<const Block> shown) {
  for (const Block& block : shown) {
    const Block* stored = library.blocks.find(block.id);
    if (!stored || library.trashBlocks.find(block.id) || !(*stored == block)) return false;
  }
  const Thought* holder = source(library, ref);
  if (shown.empty()) return holder != nullptr;
  // A single block must be the referenced one itself; its place in the holder does not matter.
  if (shown.size() == 1) return shown.front().id == ref.rawID;
  if (!holder) return false;
  // Several blocks must follow the holder's order, though others may stand between them: b, d
  // matches a holder listing a, b, c, d. An id shown twice keeps only its last index, so the count
  // cannot reach shown.size().
  QHash<QString, std::size_t> wanted;
  for (std::size_t i = 0; i < shown.size(); ++i) wanted.insert(shown[i].id, i);
  std::size_t next = 0;
  for (const QString& id : holder->blocks) {
    const auto found = wanted.constFind(id);
    if (found == wanted.constEnd()) continue;
    if (*found != next) return false;
    ++next;
  }
  return next == shown.size();
}

} // namespace

bool showsStoredContent(const Collection& library, const ContentRef& ref, std::span<const Block> shown) {
  if (!isAvailable(library, ref)) return false;
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    return thought && showsThought(library, *thought, shown);
  }
  return showsBlockGroup(library, ref, shown);
}

void StoredContentCheck::noteEdited(const QString& id, std::uint64_t generation) {
  // An edit that does not directly follow the last noted generation is not kept, which leaves
  // edited_ too short for the sum in shows().
  if (known_ && notedGeneration_ + 1 == generation) edited_.push_back(id);
  notedGeneration_ = generation;
}

bool StoredContentCheck::shows(const Collection& library, const ContentRef& ref, std::span<const Block> shown,
                               std::uint64_t generation) {
  // Each noted edit stands for one generation: known at 5 with two edits vouches for 7. If an edit
  // went unnoted the sum falls short and everything is compared.
  if (known_ && known_->ref == ref && known_->generation + edited_.size() == generation &&
      notedGeneration_ == generation && showsSince(*known_, library, shown)) {
    // The match becomes the new base, so later differences are taken from this library.
    known_->library = library;
    known_->generation = generation;
    edited_.clear();
    return true;
  }
  // A failed shortcut is not yet a mismatch; the full comparison below decides.
  known_.reset();
  edited_.clear();
  notedGeneration_ = generation;
  if (!showsStoredContent(library, ref, shown)) return false;
  // Only a thought shown with all its readable blocks is followed.
  const Thought* thought = ref.isThought() ? library.thoughts.find(ref.rawID) : nullptr;
  // Block groups are answered but not remembered, so each call compares them in full.
  if (!thought) return true;
  Known known{library, ref, generation, {}, QSet<QString>(thought->blocks.begin(), thought->blocks.end())};
  known.shownAt.reserve(static_cast<qsizetype>(shown.size()));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The paragraph shown in place of no blocks is not followed.
    if (!known.listed.contains(shown[i].id)) return true;
    known.shownAt.insert(shown[i].id, i);
  }
  // A block shown twice leaves fewer entries than blocks, and such a list is not remembered.
  if (known.shownAt.size() == static_cast<qsizetype>(shown.size())) known_ = std::move(known);
  return true;
}

// False means only that the shortcut cannot vouch for the match. Shown blocks neither edited nor
// changed in the library are not looked at, which relies on the generation test in shows().
bool StoredContentCheck::showsSince(const Known& known, const Collection& library, std::span<const Block> shown) const {
  // An equal count keeps every remembered index within shown.
  if (static_cast<qsizetype>(shown.size()) != known.shownAt.size()) return false;
  const Thought* before = known.library.thoughts.find(known.ref.rawID);
  const Thought* after = library.thoughts.find(known.ref.rawID);
  if (!before || !after || after->trashed) return false;
  // The same object needs no comparison of lists; otherwise the ids and their order must be
  // unchanged.
  if (before != after && before->blocks != after->blocks) return false;
  // What the editor replaced: still where it was, and what the library holds.
  for (const QString& id : edited_) {
    const auto at = known.shownAt.constFind(id);
    const Block* stored = library.blocks.find(id);
    if (at == known.shownAt.constEnd() || shown[*at].id != id || !stored || !(*stored == shown[*at])) return false;
  }
  // What the library changed: a shown block must still equal its stored
  // one; a listed block that was not shown (missing or in the Trash) may
  // now have to be, and a listed one in or out of the Trash changes which
  // are shown.
  bool same = true;
  // A null `now` means the block has left the library. Edited blocks turn up here too and pass
  // when the library holds what is shown.
  const auto changed = [&](const QString& id, const Block* now) {
    if (!same) return;
    const auto at = known.shownAt.constFind(id);
    if (at != known.shownAt.constEnd())
      same = now && *now == shown[*at];
    else if (known.listed.contains(id))
      same = false;
  };
  Collection::Blocks::diff(
      known.library.blocks, library.blocks, [&](const QString& id, const Block& added) { changed(id, &added); },
      [&](const QString& id, const Block&) { changed(id, nullptr); },
      [&](const QString& id, const Block&, const Block& now) { changed(id, &now); });
  if (!same) return false;
  const auto trashMoved = [&](const QString& id) {
    if (known.listed.contains(id)) same = false;
  };
  // Even a changed Trash date of a listed block ends the shortcut, at the cost of one full
  // comparison.
  Collection::TrashDates::diff(
      known.library.trashBlocks, library.trashBlocks, [&](const QString& id, const auto&) { trashMoved(id); },
      [&](const QString& id, const auto&) { trashMoved(id); },
      [&](const QString& id, const auto&, const auto&) { trashMoved(id); });
  return same;
}

} // namespace velmora

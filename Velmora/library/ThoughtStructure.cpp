/*
 * Works out the nested headings of a piece of writing, the heading a block stands under, and the
 * blocks elsewhere that refer to a thought or block. The free functions compute these afresh from
 * a library value. The cache keeps one outline and one list of references, each with the library
 * state it was last checked against, and computes again when it cannot show that the result still
 * holds. Its revision counters rise only on such a recomputation, so an unchanged counter means an
 * unchanged result.
 */
#include "Velmora/library/ThoughtStructure.h"

#include "core/model/Availability.h"
#include "core/model/BlockKind.h"
#include "core/model/ReadableText.h"
#include "core/model/UnreadWriting.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <unordered_set>

namespace velmora {

namespace {

// Zero marks a block that is no heading, and the callers test for it. A smaller level stands
// higher in the outline.
int headingLevel(BlockKind kind) {
  switch (kind) {
  case BlockKind::heading1: return 1;
  case BlockKind::heading2: return 2;
  case BlockKind::heading3: return 3;
  default: return 0;
  }
}

QString headingTitle(const Block& block) {
  // Trimming makes a heading of nothing but spaces come out empty, and both outline() and
  // currentHeading() pass over empty titles.
  return plainText(block).trimmed();
}

QString referenceTitle(const Collection& library, const Thought& thought) {
  const ContentRef ref = ContentRef::thought(thought.id);
  if (std::optional<QString> title = generatedTitle(library, ref)) return *title;
  QString shown = preview(library, ref, 72);
  if (!shown.isEmpty()) return shown;
  return QStringLiteral("Untitled thought");
}

// The order a file browser uses: case-insensitive, digits by value; equal
// strings by the referring block's id so the list never shuffles.
void sortReferences(std::vector<WritingReference>& references) {
  if (references.size() < 2) return;
  // A fixed locale: the order must not change with the process's locale
  // (the C locale compares digits as text).
  QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
  // With digits read by value, "Note 2" comes before "Note 10"; compared as text it would come
  // after.
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(references.begin(), references.end(), [&](const WritingReference& a, const WritingReference& b) {
    if (a.title == b.title) return a.id < b.id;
    return collator.compare(a.title, b.title) < 0;
  });
}

// Adds the blocks of one connection that refer to the target. The caller passes the same `taken`
// set for all connections of one list, so a block named by several gives at most one row.
void collectReferences(const Collection& library, const ContentRef& target, const Connection& connection,
                       std::unordered_set<QString>& taken, std::vector<WritingReference>& out) {
  const std::optional<ContentRef> other = connection.other(target);
  if (!other || !connection.referenceBlocks) return;
  for (const QString& blockID : *connection.referenceBlocks) {
    const ContentRef block = ContentRef::block(blockID);
    if (!isAvailable(library, block)) continue;
    const Thought* owner = source(library, block);
    if (!owner || owner->trashed) continue;
    // Links from a thought's own blocks to itself are not listed as references.
    if (target.isThought() && owner->id == target.rawID) continue;
    if (!taken.insert(blockID).second) continue;
    // A row needs the connection's other end to be the thought that holds the block now.
    if (!other->isThought() || other->rawID != owner->id) continue;
    out.push_back({blockID, ContentRef::thought(owner->id), referenceTitle(library, *owner),
                   preview(library, block, thought_structure::kExcerptLimit)});
  }
}

} // namespace

namespace thought_structure {

std::vector<OutlineHeading> outline(std::span<const Block> blocks) {
  std::vector<OutlineHeading> result;
  // The chain of headings the next one may stand under, outermost first, with strictly rising
  // levels. Indexes are kept because `result` may move its elements as it grows. For levels 1, 3,
  // 2, 1: the 3 goes under the first 1; the 2 drops the 3 and goes under the same 1; the last 1
  // drops both and has no parent.
  std::vector<std::size_t> open; // positions in `result`
  for (const Block& block : blocks) {
    const int level = headingLevel(block.kind);
    if (level == 0) continue;
    QString title = headingTitle(block);
    if (title.isEmpty()) continue;
    while (!open.empty() && result[open.back()].level >= level) open.pop_back();
    // The depth is the number of headings still open, not the level: a level 3 directly under a
    // level 1 has depth 1, and a level 3 with nothing before it has depth 0.
    OutlineHeading heading{block.id, std::move(title), level, std::nullopt, static_cast<int>(open.size())};
    if (!open.empty()) heading.parentID = result[open.back()].id;
    open.push_back(result.size());
    result.push_back(std::move(heading));
  }
  return result;
}

std::vector<OutlineHeading> outline(const Collection& library, const ContentRef& ref) {
  const std::vector<Block> blocks = content(library, ref);
  return outline(std::span<const Block>(blocks));
}

std::optional<QString> currentHeading(const QString& blockID, std::span<const Block> blocks) {
  const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.id == blockID; });
  if (found == blocks.end()) return std::nullopt;
  // A reverse iterator made from found + 1 yields the found block first, so a heading with a title
  // is its own current heading. The test is the one outline() uses, so the id returned is also in
  // the outline of the same blocks.
  for (auto it = std::make_reverse_iterator(found + 1); it != blocks.rend(); ++it)
    if (headingLevel(it->kind) != 0 && !headingTitle(*it).isEmpty()) return it->id;
  return std::nullopt;
}

std::vector<WritingReference> references(const Collection& library, const ContentRef& ref) {
  std::vector<WritingReference> result;
  std::unordered_set<QString> taken;
  library.connections.forEach([&](const QString&, const Connection& connection) {
    collectReferences(library, ref, connection, taken, result);
  });
  sortReferences(result);
  return result;
}

std::vector<WritingReference> references(const Collection& library, const ContentRef& ref,
                                         const std::vector<QString>& keys) {
  std::vector<WritingReference> result;
  std::unordered_set<QString> taken;
  // Reads only the named connections instead of walking them all. A key without a connection is
  // skipped, and a repeated key adds no row twice.
  for (const QString& key : keys)
    if (const Connection* connection = library.connections.find(key))
      collectReferences(library, ref, *connection, taken, result);
  sortReferences(result);
  return result;
}

} // namespace thought_structure

// The outline passes false for withConnections, since headings do not depend on connections and a
// new link should not end it.
bool ThoughtStructureCache::Key::same(const Collection& library, const ContentRef& other, bool withConnections) const {
  return ref == other && thoughts == library.thoughts && blocks == library.blocks && trash == library.trashBlocks &&
         (!withConnections || connections == library.connections);
}

ThoughtStructureCache::Key ThoughtStructureCache::keyOf(const Collection& library, const ContentRef& ref) {
  return {ref, library.thoughts, library.blocks, library.trashBlocks, library.connections};
}

bool ThoughtStructureCache::outlineStands(const Collection& library, const ContentRef& ref) const {
  if (!outlineKey_) return false;
  const Key& key = *outlineKey_;
  if (key.same(library, ref, false)) return true;
  // A thought's outline lists its headings in the order of its list: it
  // stands when the list is the same and no heading came, went or changed,
  // in the blocks or in the Trash.
  if (!(key.ref == ref) || !ref.isThought()) return false;
  const Thought* before = key.thoughts.find(ref.rawID);
  const Thought* after = library.thoughts.find(ref.rawID);
  // The same pointer means the very same thought, so the block lists are compared only when the
  // pointers differ.
  if (!before || !after || (before != after && before->blocks != after->blocks)) return false;
  bool stands = true;
  const auto noHeading = [&](const Block* block) {
    if (block && headingLevel(block->kind) != 0) stands = false;
  };
  // The diff covers the blocks of the whole library, so a heading edited in another thought also
  // ends this outline; that costs a recomputation but keeps the test simple.
  Collection::Blocks::diff(
      key.blocks, library.blocks, [&](const QString&, const Block& added) { noHeading(&added); },
      [&](const QString&, const Block& removed) { noHeading(&removed); },
      [&](const QString&, const Block& was, const Block& is) {
        // Both sides are needed: a paragraph turned into a heading shows only in `is`, a heading
        // turned into a paragraph only in `was`.
        noHeading(&was);
        noHeading(&is);
      });
  if (!stands) return false;
  const auto trashedOrBack = [&](const QString& id) {
    // The id is looked up in the old and the new blocks because it may be in just one of them;
    // noHeading() accepts the null from the other.
    noHeading(key.blocks.find(id));
    noHeading(library.blocks.find(id));
  };
  Collection::TrashDates::diff(
      key.trash, library.trashBlocks, [&](const QString& id, const auto&) { trashedOrBack(id); },
      [&](const QString& id, const auto&) { trashedOrBack(id); },
      [&](const QString& id, const auto&, const auto&) { trashedOrBack(id); });
  return stands;
}

const std::vector<OutlineHeading>& ThoughtStructureCache::outline(const Collection& library, const ContentRef& ref) {
  if (!outlineStands(library, ref)) {
    outline_ = thought_structure::outline(library, ref);
    ++outlineRevision_;
  }
  // The key moves on even when the outline stood, so the next call compares with this library and
  // its diffs cover only what changed since. The returned reference is to the single kept outline,
  // which a call for another ref overwrites.
  outlineKey_ = keyOf(library, ref);
  return outline_;
}

// A thought's references read the connections naming it, the blocks those
// name, their owners' titles and writing, and whatever the blocks' links
// read: the titles of linked thoughts and the start of the writing of
// untitled ones. The thought's own blocks are never its references, even
// when a connection names them, so typing in them changes the references
// only where a link label reads that writing.
bool ThoughtStructureCache::referencesStand(const Collection& library, const ContentRef& ref) const {
  if (!referencesKey_ || !(referencesKey_->ref == ref)) return false;
  if (referencesKey_->library.blocks == library.blocks && referencesKey_->library.thoughts == library.thoughts &&
      referencesKey_->library.trashBlocks == library.trashBlocks &&
      referencesKey_->library.connections == library.connections &&
      referencesKey_->library.blockLocations == library.blockLocations)
    return true;
  // The finer test is made for one thought's writing and takes its id, so for a block any change
  // in the collections compared above means computing again.
  return ref.isThought() &&
         onlyUnreadWritingChanged(referencesKey_->library, library, ref.rawID, WritingReaders::linkLabels);
}

const std::vector<WritingReference>& ThoughtStructureCache::references(const Collection& library,
                                                                       const ContentRef& ref) {
  if (!referencesStand(library, ref)) {
    if (ref.isThought()) {
      if (!endpoints_) endpoints_ = library.endpoints;
      // The index is kept between calls and may date from an earlier library, so it has to follow
      // the present connections before keysOf() is asked; otherwise new connections could be
      // missed.
      endpoints_->follow(library.connections);
      references_ = thought_structure::references(library, ref, endpoints_->keysOf(ref.rawID));
    } else {
      // A block's connections are not indexed by thought: read them all.
      references_ = thought_structure::references(library, ref);
    }
    ++referencesRevision_;
  }
  // The whole library value is kept, not just the fields compared first, because
  // onlyUnreadWritingChanged() is given the old and the new library.
  referencesKey_ = ReferencesKey{ref, library};
  return references_;
}

} // namespace velmora

#include "Velmora/library/ThoughtStructure.h"

#include "core/foundation/TextTrim.h"
#include "core/model/Availability.h"
#include "core/model/BlockKind.h"
#include "core/model/ReadableText.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace velmora {

namespace {

int headingLevel(BlockKind kind) {
  switch (kind) {
  case BlockKind::heading1: return 1;
  case BlockKind::heading2: return 2;
  case BlockKind::heading3: return 3;
  default: return 0;
  }
}

QString headingTitle(const Block& block) { return plainText(block).trimmed(); }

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
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(references.begin(), references.end(), [&](const WritingReference& a, const WritingReference& b) {
    if (a.title == b.title) return a.id < b.id;
    return collator.compare(a.title, b.title) < 0;
  });
}

void collectReferences(const Collection& library, const ContentRef& target, const Connection& connection,
                       std::unordered_set<QString>& taken, std::vector<WritingReference>& out) {
  const std::optional<ContentRef> other = connection.other(target);
  if (!other || !connection.referenceBlocks) return;
  for (const QString& blockID : *connection.referenceBlocks) {
    const ContentRef block = ContentRef::block(blockID);
    if (!isAvailable(library, block)) continue;
    const Thought* owner = source(library, block);
    if (!owner || owner->trashed) continue;
    if (target.isThought() && owner->id == target.rawID) continue;
    if (!taken.insert(blockID).second) continue;
    if (!other->isThought() || other->rawID != owner->id) continue;
    out.push_back({blockID, ContentRef::thought(owner->id), referenceTitle(library, *owner),
                   preview(library, block, thought_structure::kExcerptLimit)});
  }
}

} // namespace

namespace thought_structure {

std::vector<OutlineHeading> outline(std::span<const Block> blocks) {
  std::vector<OutlineHeading> result;
  std::vector<std::size_t> open;  // positions in `result`
  for (const Block& block : blocks) {
    const int level = headingLevel(block.kind);
    if (level == 0) continue;
    QString title = headingTitle(block);
    if (title.isEmpty()) continue;
    while (!open.empty() && result[open.back()].level >= level) open.pop_back();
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
  for (auto it = std::make_reverse_iterator(found + 1); it != blocks.rend(); ++it)
    if (headingLevel(it->kind) != 0 && !headingTitle(*it).isEmpty()) return it->id;
  return std::nullopt;
}

std::vector<WritingReference> references(const Collection& library, const ContentRef& ref) {
  std::vector<WritingReference> result;
  std::unordered_set<QString> taken;
  library.connections.forEach(
      [&](const QString&, const Connection& connection) { collectReferences(library, ref, connection, taken, result); });
  sortReferences(result);
  return result;
}

std::vector<WritingReference> references(const Collection& library, const ContentRef& ref,
                                         const std::vector<QString>& keys) {
  std::vector<WritingReference> result;
  std::unordered_set<QString> taken;
  for (const QString& key : keys)
    if (const Connection* connection = library.connections.find(key))
      collectReferences(library, ref, *connection, taken, result);
  sortReferences(result);
  return result;
}

} // namespace thought_structure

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
  if (!before || !after || (before != after && before->blocks != after->blocks)) return false;
  bool stands = true;
  const auto noHeading = [&](const Block* block) {
    if (block && headingLevel(block->kind) != 0) stands = false;
  };
  Collection::Blocks::diff(
      key.blocks, library.blocks, [&](const QString&, const Block& added) { noHeading(&added); },
      [&](const QString&, const Block& removed) { noHeading(&removed); },
      [&](const QString&, const Block& was, const Block& is) {
        noHeading(&was);
        noHeading(&is);
      });
  if (!stands) return false;
  const auto trashedOrBack = [&](const QString& id) {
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
  outlineKey_ = keyOf(library, ref);
  return outline_;
}

namespace {

// The blocks at the start of a thought's list that a link to it may read
// when the thought is untitled (the link reads as the start of its writing,
// at most linkedThoughtLabelLimit characters): those before the ones whose
// printable ASCII characters alone fill that many. Each such character is a
// character of the label whatever the chips beside it read as; none when the
// whole list may be read.
std::optional<QSet<QString>> blocksALinkLabelReads(const Collection& library, const Thought& thought) {
  QSet<QString> read;
  int surely = 0;
  for (const QString& id : thought.blocks) {
    if (surely >= ReadableTexts::linkedThoughtLabelLimit) return read;
    read.insert(id);
    const Block* block = library.blocks.find(id);
    if (!block || block->kind == BlockKind::table || library.trashBlocks.contains(id)) continue;
    for (const QChar c : block->text)
      if (c.unicode() > u' ' && c.unicode() < 0x7F) ++surely;
  }
  if (surely >= ReadableTexts::linkedThoughtLabelLimit) return read;
  return std::nullopt;
}

} // namespace

// A thought's references read the connections naming it, the blocks those
// name (record, Trash, owner by the thoughts' lists and the location index),
// their owners' titles and writing, and whatever the blocks' links read: the
// titles of linked thoughts and the start of the writing of untitled ones.
// They stand when nothing but the writing of the thought's own blocks
// changed and nothing reads that writing: the connections, the Trash and the
// index the same, the only thought changed the thought itself with its list,
// trash state and title kept, and the blocks changed (none came or went) all
// its own (its own blocks are never its references, even when a connection
// names them) and, when it is untitled, past what a link to it reads.
bool ThoughtStructureCache::referencesStand(const Collection& library, const ContentRef& ref) const {
  if (!referencesKey_) return false;
  const Key& key = *referencesKey_;
  if (key.same(library, ref, true) && referencesLocations_ == library.blockLocations) return true;
  if (!(key.ref == ref) || !ref.isThought() || !(key.connections == library.connections) ||
      !(key.trash == library.trashBlocks) || !(referencesLocations_ == library.blockLocations))
    return false;
  bool stands = true;
  Collection::Thoughts::diff(
      key.thoughts, library.thoughts, [&](const QString&, const Thought&) { stands = false; },
      [&](const QString&, const Thought&) { stands = false; },
      [&](const QString& id, const Thought& was, const Thought& is) {
        if (id != ref.rawID || was.blocks != is.blocks || was.trashed != is.trashed || was.title != is.title)
          stands = false;
      });
  if (!stands) return false;
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return false;
  std::optional<QSet<QString>> labelled;
  if (trimmedWhitespace(thought->title).isEmpty()) {
    labelled = blocksALinkLabelReads(library, *thought);
    if (!labelled) return false;
  }
  Collection::Blocks::diff(
      key.blocks, library.blocks, [&](const QString&, const Block&) { stands = false; },
      [&](const QString&, const Block&) { stands = false; },
      [&](const QString& id, const Block&, const Block&) {
        if (!stands) return;
        const BlockOwner owner = blockOwner(library, id);
        if (!owner.thought || !owner.listed || owner.thought->id != ref.rawID || (labelled && labelled->contains(id)))
          stands = false;
      });
  return stands;
}

const std::vector<WritingReference>& ThoughtStructureCache::references(const Collection& library,
                                                                       const ContentRef& ref) {
  if (!referencesStand(library, ref)) {
    if (ref.isThought()) {
      if (!endpoints_) endpoints_ = library.endpoints;
      endpoints_->follow(library.connections);
      references_ = thought_structure::references(library, ref, endpoints_->keysOf(ref.rawID));
    } else {
      // A block's connections are not indexed by thought: read them all.
      references_ = thought_structure::references(library, ref);
    }
    ++referencesRevision_;
  }
  referencesKey_ = keyOf(library, ref);
  referencesLocations_ = library.blockLocations;
  return references_;
}

} // namespace velmora

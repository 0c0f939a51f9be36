#include "core/history/WritingEdit.h"

#include "core/history/EntryComputation.h"
#include "core/model/Availability.h"
#include "core/model/LocationIndex.h"
#include "core/model/TableCells.h"
#include "core/model/TaskMetadata.h"

#include <algorithm>
#include <set>

namespace velmora {

namespace {

constexpr QStringView kThoughtLinkPrefix = u"velmora://thought/";

void addThoughtLinks(const std::vector<TextMark>& marks, std::set<QString>& links) {
  for (const TextMark& mark : marks) {
    const QString* address = mark.link ? &*mark.link : mark.linkMention ? &mark.linkMention->url : nullptr;
    if (address && address->startsWith(kThoughtLinkPrefix)) links.insert(*address);
  }
}

// The thought link addresses of a block's text and table cells. Compared as
// strings: re-aiming a link, even at another form of the same thought, changes
// the references and so leaves the quick path.
std::set<QString> thoughtLinks(const std::vector<TextMark>& marks) {
  std::set<QString> links;
  addThoughtLinks(marks, links);
  return links;
}

std::set<QString> thoughtLinks(const Block& block) {
  std::set<QString> links;
  addThoughtLinks(block.marks, links);
  if (block.cellMarks)
    for (const auto& row : *block.cellMarks)
      for (const auto& cell : row) addThoughtLinks(cell, links);
  return links;
}

std::vector<QString> storedIDs(const Collection& library, const ContentRef& ref) {
  if (ref.isBlock()) return {ref.rawID};
  const Thought* thought = library.thoughts.find(ref.rawID);
  return thought ? thought->blocks : std::vector<QString>();
}

// Ids handed on from the library share their text, so equal ones are most
// often the same characters: that is settled without reading them.
bool sameText(const QString& a, const QString& b) {
  return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

bool sameIDs(const std::vector<QString>& ids, std::span<const Block> blocks) {
  if (ids.size() != blocks.size()) return false;
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (!sameText(ids[i], blocks[i].id)) return false;
  return true;
}

bool sameList(const std::vector<QString>& a, const std::vector<QString>& b) {
  return std::ranges::equal(a, b, sameText);
}

// The quick path writes no locations, so it runs only where the slow one
// would write none either.
bool locationsCurrent(const Collection& library, const ContentRef& ref) {
  const Thought* owner = source(library, ref);
  return !owner || listLocationsRecorded(library, *owner);
}

// Whether the library's record of the last check still covers the thought:
// its list, the trash and the index unchanged, and no block removed since.
bool listedBlocksStillSound(const Collection& library, const Thought& thought) {
  const ListedBlocksCheck& check = library.listedBlocksCheck;
  if (!check.made || check.thoughtID != thought.id || !(check.trash == library.trashBlocks) ||
      !(check.locations == library.blockLocations))
    return false;
  const Thought* checked = check.thoughts.find(thought.id);
  if (!checked || (checked != &thought && !sameList(checked->blocks, thought.blocks))) return false;
  bool removed = false;
  Collection::Blocks::diff(
      check.blocks, library.blocks, [](const QString&, const Block&) {},
      [&](const QString&, const Block&) { removed = true; }, [](const QString&, const Block&, const Block&) {});
  return !removed;
}

// The change of the typed cell, when the table differs from the stored one
// in that cell alone; nothing when it may differ elsewhere (the whole record
// is compared then).
std::optional<CellChange> typedCellChange(const Block& stored, const Block& typed, CellAddress at) {
  if (stored.kind != BlockKind::table || typed.kind != BlockKind::table) return std::nullopt;
  if (!cellMarksInReadShape(stored) || !cellMarksInReadShape(typed) || !sameBesideCell(stored, typed, at))
    return std::nullopt;
  return CellChange{typed.id, at, *cellText(stored, at), *cellText(typed, at)};
}

bool sameStandalone(const Block& a, const Block& b) {
  if (a.task.has_value() != b.task.has_value()) return false;
  return !a.task || a.task->standalone == b.task->standalone;
}

} // namespace

namespace {

// Both forms of the quick path: `take(index)` gives the block at `index` to
// be prepared (moved out of the caller's list, or copied from a list the
// caller keeps); it is asked only for blocks that are compared.
template <class Take>
std::optional<HistoryEntry>
updateListedWriting(Collection& library, const ContentRef& ref, std::span<const Block> blocks, Take&& take,
                    QString label, std::optional<QString> coalescingKey, Timestamp now,
                    const std::vector<std::size_t>* touched, const std::optional<TypedCell>& typed = std::nullopt) {
  if (blocks.empty() || !isAvailable(library, ref)) return std::nullopt;
  const Thought* thought = ref.isThought() ? library.thoughts.find(ref.rawID) : nullptr;
  if (thought ? !sameIDs(thought->blocks, blocks) : !sameIDs(storedIDs(library, ref), blocks)) return std::nullopt;
  // A thought checked at an earlier keystroke, with nothing it depends on
  // changed since, needs no look-up per block.
  const bool sound = thought && listedBlocksStillSound(library, *thought);
  if (!sound && !locationsCurrent(library, ref)) return std::nullopt;

  // Only the blocks that may have changed are compared; the others are
  // checked for what the library says about them, which a caller can't vouch
  // for.
  std::vector<char> compared(touched ? blocks.size() : 0, 0);
  if (touched)
    for (std::size_t index : *touched)
      if (index < blocks.size()) compared[index] = 1;

  Collection before;
  Collection after;
  std::vector<CellChange> cells;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    if (touched && !compared[index] && sound) continue;
    const QString& givenID = blocks[index].id;
    const std::uint64_t hash = Collection::Blocks::hashOf(givenID);
    const Block* stored = library.blocks.find(givenID, hash);
    if (!stored || library.trashBlocks.find(givenID, hash)) return std::nullopt;
    if (touched && !compared[index]) continue;
    Block prepared = preservingTaskMetadata(take(index), stored, now, false);
    if (stored->kind != prepared.kind || stored->indent != prepared.indent || !sameStandalone(*stored, prepared))
      return std::nullopt;
    if (typed && typed->index == index) {
      // Only the typed cell is compared, and only its links checked.
      if (std::optional<CellChange> cell = typedCellChange(*stored, prepared, typed->at)) {
        if (thoughtLinks(cell->before.marks) != thoughtLinks(cell->after.marks)) return std::nullopt;
        if (!(cell->before == cell->after)) {
          cells.push_back(std::move(*cell));
          after.blocks.set(prepared.id, std::move(prepared));
        }
        continue;
      }
    }
    if (*stored == prepared) continue;
    if (thoughtLinks(*stored) != thoughtLinks(prepared)) return std::nullopt;
    const QString id = prepared.id;
    before.blocks.set(id, *stored);
    after.blocks.set(id, std::move(prepared));
  }

  for (const auto& [id, block] : after.blocks) library.blocks.set(id, block);
  if (thought) {
    // Every block was found sound above, or was when last checked.
    ListedBlocksCheck& check = library.listedBlocksCheck;
    check.made = true;
    check.thoughts = library.thoughts;
    check.thoughtID = thought->id;
    check.blocks = library.blocks;
    check.trash = library.trashBlocks;
    check.locations = library.blockLocations;
  }
  HistoryEntry entry = historyEntryBetween(before, after, std::move(label), std::move(coalescingKey), now);
  // A retyped cell is filed as the cell, not as the table on both sides.
  if (!cells.empty()) {
    std::erase_if(entry.blocks, [&](const ObjectChange<Block>& change) {
      return std::ranges::any_of(cells, [&](const CellChange& cell) { return cell.key == change.key; });
    });
    entry.cells = std::move(cells);
  }
  return entry;
}

} // namespace

std::optional<HistoryEntry> updateExistingWriting(Collection& library, const ContentRef& ref, std::vector<Block> blocks,
                                                  QString label, std::optional<QString> coalescingKey, Timestamp now,
                                                  const std::optional<std::vector<std::size_t>>& touched) {
  // Each compared block is taken once, after its id was read.
  return updateListedWriting(
      library, ref, blocks, [&](std::size_t index) { return std::move(blocks[index]); }, std::move(label),
      std::move(coalescingKey), now, touched ? &*touched : nullptr);
}

std::optional<HistoryEntry> updateExistingWriting(Collection& library, const ContentRef& ref,
                                                  std::span<const Block> blocks,
                                                  const std::vector<std::size_t>& touched, QString label,
                                                  std::optional<QString> coalescingKey, Timestamp now,
                                                  const std::optional<TypedCell>& typed) {
  return updateListedWriting(
      library, ref, blocks, [&](std::size_t index) { return Block(blocks[index]); }, std::move(label),
      std::move(coalescingKey), now, &touched, typed);
}

} // namespace velmora

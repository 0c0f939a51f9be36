#include "core/model/Availability.h"

#include "core/foundation/PersistentHash.h"
#include "core/foundation/TextOrder.h"
#include "core/model/LocationIndex.h"

#include <QSet>

#include <utility>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace velmora {

namespace {

bool lists(const Thought& thought, const QString& blockID) {
  return std::find(thought.blocks.begin(), thought.blocks.end(), blockID) != thought.blocks.end();
}

bool isStandaloneTask(const Block* block) {
  return block && block->task && block->task->standalone;
}

// The thought whose id sorts first among those listing the block. A scan of
// every list, so only for blocks the index cannot place.
const Thought* scanForListingThought(const Collection& library, const QString& blockID) {
  const Thought* found = nullptr;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    if ((!found || textLess(id, found->id)) && lists(thought, blockID)) found = &thought;
  });
  return found;
}

// Block ids are looked up in several maps; they all hash alike, so one hash
// serves every look-up of an id.
static_assert(std::is_same_v<Collection::Blocks::hasher, Collection::Locations::hasher> &&
              std::is_same_v<Collection::Blocks::hasher, Collection::TrashDates::hasher>);

const BlockLocation* indexEntry(const Collection& library, const QString& blockID, std::uint64_t hash) {
  return library.blockLocations ? library.blockLocations->find(blockID, hash) : nullptr;
}

// blockOwner() given the block's index entry (null when it has none).
BlockOwner ownerOf(const Collection& library, const QString& blockID, const BlockLocation* entry) {
  const Thought* named = nullptr;
  if (entry) {
    named = library.thoughts.find(entry->thoughtID);
    if (named && positionNear(named->blocks, blockID, entry->index)) return {named, true};
  }
  if (const Thought* listing = scanForListingThought(library, blockID)) return {listing, true};
  return {named, false};
}

} // namespace

BlockOwner blockOwner(const Collection& library, const QString& blockID) {
  return ownerOf(library, blockID, indexEntry(library, blockID, Collection::Locations::hashOf(blockID)));
}

const Thought* source(const Collection& library, const ContentRef& ref) {
  if (ref.isThought()) return library.thoughts.find(ref.rawID);
  return blockOwner(library, ref.rawID).thought;
}

bool isAvailable(const Collection& library, const ContentRef& ref) {
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    return thought && !thought->trashed;
  }
  // Screens ask this for every block they show: the id is hashed once for
  // all three maps it is looked up in, and its index entry is fetched with its
  // record, before the cheap checks, since the owner is needed for nearly
  // every live block anyway.
  const QString& id = ref.rawID;
  const std::uint64_t hash = Collection::Blocks::hashOf(id);
  const Block* block = library.blocks.find(id, hash);
  const BlockLocation* entry = indexEntry(library, id, hash);
  // The task and the entry's thought id lie in lines not yet read.
  if (block) __builtin_prefetch(&block->task);
  if (entry) __builtin_prefetch(entry->thoughtID.constData());
  if (!block || library.trashBlocks.find(id, hash)) return false;
  if (isStandaloneTask(block)) return true;
  const Thought* owner = ownerOf(library, id, entry).thought;
  return owner && !owner->trashed;
}

std::vector<const Block*> contentRecords(const Collection& library, const ContentRef& ref) {
  std::vector<const Block*> result;
  if (ref.isBlock()) {
    if (const Block* block = library.blocks.find(ref.rawID)) result.push_back(block);
    return result;
  }
  const Thought* thought = library.thoughts.find(ref.rawID);
  if (!thought) return result;
  result.reserve(thought->blocks.size());
  for (const QString& id : thought->blocks) {
    if (library.trashBlocks.contains(id)) continue;
    if (const Block* block = library.blocks.find(id)) result.push_back(block);
  }
  return result;
}

std::vector<Block> content(const Collection& library, const ContentRef& ref) {
  const std::vector<const Block*> records = contentRecords(library, ref);
  std::vector<Block> result;
  result.reserve(records.size());
  for (const Block* block : records) result.push_back(*block);
  return result;
}

std::vector<QString> ownedBlockIDs(const Collection& library, const QString& thoughtID) {
  std::vector<QString> result;
  const Thought* thought = library.thoughts.find(thoughtID);
  if (!thought) return result;

  const QSet<QString> listed(thought->blocks.begin(), thought->blocks.end());
  std::vector<QString> unlisted;
  if (library.blockLocations)
    library.blockLocations->forEach([&](const QString& id, const BlockLocation& entry) {
      if (entry.thoughtID == thoughtID && !listed.contains(id)) unlisted.push_back(id);
    });
  std::sort(unlisted.begin(), unlisted.end(), TextLess());

  for (const QString& id : thought->blocks) {
    if (isStandaloneTask(library.blocks.find(id))) continue;
    // An entry naming this thought is settled by this very list, wherever in
    // it the entry says the block stood.
    const BlockLocation* entry = indexEntry(library, id, Collection::Locations::hashOf(id));
    const Thought* owner = entry && entry->thoughtID == thoughtID ? thought : ownerOf(library, id, entry).thought;
    if (owner && owner->id == thoughtID) result.push_back(id);
  }
  if (unlisted.empty()) return result;

  // An unlisted id belongs to the thought its entry names unless another
  // thought lists it; one pass over every list settles all of them at once.
  QSet<QString> listedElsewhere;
  const QSet<QString> wanted(unlisted.begin(), unlisted.end());
  library.thoughts.forEach([&](const QString&, const Thought& other) {
    for (const QString& id : other.blocks)
      if (wanted.contains(id)) listedElsewhere.insert(id);
  });
  for (const QString& id : unlisted) {
    if (isStandaloneTask(library.blocks.find(id)) || listedElsewhere.contains(id)) continue;
    result.push_back(id);
  }
  return result;
}

void connect(Collection& library, const ContentRef& a, const ContentRef& b) {
  if (a == b) return;
  const QString key = Connection::idBetween(a, b);
  if (const Connection* existing = library.connections.find(key)) {
    Connection manual = *existing;
    manual.manual.reset();
    library.connections.set(key, std::move(manual));
    return;
  }
  library.connections.set(key, Connection{a, b, std::nullopt, std::nullopt});
}

void AvailabilityTable::reserve(std::size_t ids) {
  std::size_t capacity = 16;
  while (capacity < 2 * ids) capacity *= 2;
  if (capacity <= slots_.size()) return;
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
  const std::size_t mask = capacity - 1;
  for (Slot& slot : old) {
    if (!slot.id) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].id) at = (at + 1) & mask;
    slots_[at] = std::move(slot);
  }
}

const AvailabilityTable::Entry* AvailabilityTable::find(const QString& id, std::uint64_t hash) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.id) return nullptr;
    if (slot.hash == hash && PersistentKeyEqual<QString>{}(*slot.id, id)) return &slot.entry;
  }
}

AvailabilityTable::Entry& AvailabilityTable::entry(const QString& id, std::uint64_t hash, bool* made) {
  // At most half full, so a probe ends soon at a free slot.
  if (2 * (used_ + 1) > slots_.size()) reserve(std::max<std::size_t>(used_ + 1, slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (!slot.id) break;
    if (slot.hash == hash && PersistentKeyEqual<QString>{}(*slot.id, id)) {
      if (made) *made = false;
      return slot.entry;
    }
  }
  ++used_;
  if (made) *made = true;
  slots_[at].hash = hash;
  slots_[at].id = &id;
  return slots_[at].entry;
}

AvailabilityTable::AvailabilityTable(const Collection& library) : library_(library) {
  reserve(static_cast<std::size_t>(library_.blocks.size()));
  // Who lists each block: the thought whose id sorts first, as the scan of
  // blockOwner() would find it. The ids are read in the table's own copy of
  // the library, which outlives the table's entries.
  library_.thoughts.forEach([&](const QString&, const Thought& thought) {
    for (const QString& id : thought.blocks) {
      Entry& entry = this->entry(id, Collection::Blocks::hashOf(id));
      if (!entry.owner) {
        entry.owner = &thought;
      } else if (entry.owner != &thought) {
        entry.shared = true;
        if (textLess(thought.id, entry.owner->id)) entry.owner = &thought;
      }
    }
  });
  // Each record's answer. A block listed once belongs to its one listing
  // thought whatever its index entry says; a shared one to the thought its
  // entry names when that lists it; an unlisted one to the named thought.
  library_.blocks.forEachHashed([&](std::uint64_t hash, const QString& id, const Block& block) {
    const Entry* listedEntry = find(id, hash);
    const bool listed = listedEntry != nullptr;
    const BlockLocation* location = nullptr;
    if (!listed) {
      location = indexEntry(library_, id, hash);
      if (!isStandaloneTask(&block) && !location) return; // no owner: never available, and absent reads the same
    }
    Entry& entry = listed ? const_cast<Entry&>(*listedEntry) : this->entry(id, hash);
    entry.resolved = true;
    if (!listed || entry.shared) {
      if (listed) location = indexEntry(library_, id, hash);
      const Thought* named = location ? library_.thoughts.find(location->thoughtID) : nullptr;
      if (named && (!listed || lists(*named, id))) entry.owner = named;
    }
    if (library_.trashBlocks.find(id, hash))
      entry.available = false;
    else if (isStandaloneTask(&block))
      entry.available = true;
    else
      entry.available = entry.owner && !entry.owner->trashed;
  });
}

bool AvailabilityTable::isAvailable(const ContentRef& ref) const {
  if (ref.isThought()) {
    const Thought* thought = library_.thoughts.find(ref.rawID);
    return thought && !thought->trashed;
  }
  const Entry* found = find(ref.rawID, Collection::Blocks::hashOf(ref.rawID));
  return found && found->available;
}

const Thought* AvailabilityTable::source(const ContentRef& ref) const {
  if (ref.isThought()) return library_.thoughts.find(ref.rawID);
  const std::uint64_t hash = Collection::Blocks::hashOf(ref.rawID);
  if (const Entry* found = find(ref.rawID, hash)) {
    // A shared id without a record was never settled by its index entry.
    if (found->resolved || !found->shared) return found->owner;
    return velmora::blockOwner(library_, ref.rawID).thought;
  }
  // Listed by no thought: the thought its index entry names, if any.
  const BlockLocation* location = indexEntry(library_, ref.rawID, hash);
  return location ? library_.thoughts.find(location->thoughtID) : nullptr;
}

} // namespace velmora

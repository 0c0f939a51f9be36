#pragma once
// Whether content is still there and who owns it: the questions every screen
// asks before it shows, opens or links a thought or a block.
//
// - A block's owner is found through the location index (one look-up and one
//   check of the thought's list); only a missing or stale entry falls back to
//   scanning every thought, and a scan that finds several thoughts listing the
//   block takes the one whose id sorts first (TextLess). An entry whose thought
//   no longer lists the block still names the owner when no thought lists it.
// - A thought is available when it exists and is not trashed; a block when its
//   record exists, it has no trash date, and it is a standalone task or its
//   owner exists and is not trashed.
// - Queries are pure. connect() changes the caller's library in place.
// Pointers into the library stay valid until the library is next written.

#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/model/Thought.h"

#include <QString>

#include <cstdint>

#include <vector>

namespace velmora {

struct BlockOwner {
  // The owning thought, or null.
  const Thought* thought = nullptr;
  // Whether that thought's list holds the block (false when the owner is only
  // named by a stale index entry).
  bool listed = false;
};

// The owner of a block id.
BlockOwner blockOwner(const Collection& library, const QString& blockID);

// The owning thought: a thought reference gives the thought itself, trashed or
// not; a block reference gives blockOwner(). Null when there is none.
const Thought* source(const Collection& library, const ContentRef& ref);

bool isAvailable(const Collection& library, const ContentRef& ref);

// A block reference gives its record (trash not consulted), or nothing; a
// thought reference its listed blocks that exist and are not trashed, in
// order (the thought's own trash state not consulted).
std::vector<Block> content(const Collection& library, const ContentRef& ref);
// The same blocks as content(), the library's own records: for reading them
// without copying (a copy writes to every text's shared buffer, and passes
// over the whole library would touch every block's memory for it). Valid
// while `library` is.
std::vector<const Block*> contentRecords(const Collection& library, const ContentRef& ref);

// The blocks that belong to a thought: its list in order (duplicates kept),
// then the ids whose index entry names the thought but that it does not list,
// ascending; keeping those whose owner is the thought and that are not
// standalone tasks. Walks the whole location index, so it costs O(library).
std::vector<QString> ownedBlockIDs(const Collection& library, const QString& thoughtID);

// Makes the two ends' connection manual (manual absent), creating it when
// missing; an existing one keeps its ends and reference blocks. Content is
// never connected to itself.
void connect(Collection& library, const ContentRef& a, const ContentRef& b);

// The same answers for many references of one library value at once: one
// walk of the thoughts' block lists and one of the block records settle
// every block's owner and availability, so each question afterwards is a
// single look-up instead of four or five scattered ones. Worth it from a few
// thousand questions on (search results, task rows, reminders).
//
// Answers exactly as isAvailable() and source() do for the value it was
// built from, stale and missing index entries included. It keeps its own
// copy of that value (cheap: the maps are shared), so its answers and the
// thoughts it returns stay valid whatever the caller's copy becomes.
class AvailabilityTable {
public:
  explicit AvailabilityTable(const Collection& library);

  bool isAvailable(const ContentRef& ref) const;
  const Thought* source(const ContentRef& ref) const;
  const Collection& library() const { return library_; }

private:
  struct Entry {
    // The owner as blockOwner() names it; null when there is none.
    const Thought* owner = nullptr;
    // Listed by more than one thought (the index entry decides then).
    bool shared = false;
    // The block walk has seen its record.
    bool resolved = false;
    bool available = false;
  };

  // One block id's entry in an open-addressed table keyed by the library's
  // own hash of the id (the one its maps use), the id read where the
  // library keeps it: a probe compares hashes, and texts only when they
  // agree.
  struct Slot {
    std::uint64_t hash = 0;
    const QString* id = nullptr; // none: the slot is free
    Entry entry;
  };
  const Entry* find(const QString& id, std::uint64_t hash) const;
  // The id's entry, made (value-initialised) when missing; `made` says so.
  Entry& entry(const QString& id, std::uint64_t hash, bool* made = nullptr);
  void reserve(std::size_t ids);

  Collection library_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

} // namespace velmora

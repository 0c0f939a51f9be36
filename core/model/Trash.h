#pragma once
// The block trash. Trashing never removes a record: a trashed block keeps its
// record and its place in its thought's list and gets a date in
// `trashBlocks`. Blocks trashed by one call share one date, and that date ties
// a branch together: a trashed root and the trashed blocks nested under it (by
// indent, within its owner's list) with exactly the root's date.
//
// trashBlock and restore change the caller's library in place and reconcile
// the owner's reference connections; the branch queries are pure.

#include "core/foundation/Timestamp.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <map>
#include <set>
#include <vector>

namespace velmora {

// Trashes the block and its visible (untrashed) descendants at `date`. Blocks
// already in the trash keep their date. A missing or already trashed block
// does nothing; a block without owner is trashed alone.
void trashBlock(Collection& library, const QString& blockID, Timestamp date);

// The branch of a trashed root: the root, then its descendants (among its
// owner's listed blocks that exist) trashed at exactly its date, in list
// order. Empty when the root is not trashed; the root alone without owner.
std::vector<QString> trashedBranchIDs(const Collection& library, const QString& root);

// Every branch root with at least one block grouped under it, to those blocks
// in list order; thoughts in the trash are left out. A trashed block belongs
// to its outermost ancestor trashed at the same date. Walks the lists of the
// thoughts that own trashed blocks (blockOwner), so its cost follows the
// trash rather than the library.
std::map<QString, std::vector<QString>> trashBranchGroups(const Collection& library);

// Every trashed block that belongs to another block's branch; the trashed
// blocks outside this set are branch roots.
std::set<QString> groupedTrashDescendants(const Collection& library);

// A thought: clears its trash date (its trashed blocks stay trashed). A block:
// restores its branch. A block that no thought lists goes back into the thought
// its index entry names, at the entry's position (at the end when past it),
// and that thought's list is indexed anew.
void restore(Collection& library, const ContentRef& ref);

} // namespace velmora

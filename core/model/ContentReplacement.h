#pragma once
// Putting writing into the library: replacing the blocks of a thought (or of
// one block shown on its own) and adding a new thought. Both change the
// caller's library in place and end by reconciling the owner's reference
// connections.
//
// replaceContent(ref, blocks): the blocks first pass through
// preservingTaskMetadata (without recording creation); an empty list stands for
// one new empty paragraph.
// - Thought: its list becomes the new blocks' ids. A listed id that the new
//   blocks leave out and that was live goes to the trash with date `now` and
//   leaves the list, keeping its location entry at its old position (restoring
//   it puts it back there). An id that was already trashed keeps its first date
//   and stays listed, right after the nearest earlier id that the new blocks
//   keep (at the start when there is none), so a trashed branch stays whole.
//   No other field of the thought changes.
// - Block B of a standalone task: every new block is stored as a standalone
//   to-do (created `now` when it had no task data); refused unless the new
//   blocks include B. No thought, trash date, index entry or connection moves.
// - Any other block B: its owner's first listing of B is replaced by the new
//   ids; B itself is not trashed even when left out. Refused when no thought
//   lists B.
// Blocks written into a thought never stay standalone tasks. Stored blocks
// leave the trash, and the changed thought's index entries are rewritten.
// Returns false when it refused, having changed nothing.
//
// addThought(title, blocks): a new thought (new UUID, created and opened
// `now`) listing the blocks as given, without preparing them; each is stored
// (replacing a record with its id) and indexed. Returns the new thought.

#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <vector>

namespace velmora {

// A paragraph with a new id and nothing else: what an empty writing holds.
Block newEmptyParagraph();

bool replaceContent(Collection& library, const ContentRef& ref, std::vector<Block> blocks, Timestamp now);

ContentRef addThought(Collection& library, QString title, std::vector<Block> blocks, Timestamp now);
// With one new empty paragraph.
ContentRef addThought(Collection& library, QString title, Timestamp now);

} // namespace velmora

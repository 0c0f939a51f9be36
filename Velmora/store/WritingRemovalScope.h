#pragma once
// What a removal of writing covers: the writing asked about, its title for
// messages, the thought that holds it, the blocks it takes along (with their
// records as they are now) and their trash dates. Moving to the Trash builds
// it with `permanent` off; restoring and deleting for good build it with
// `permanent` on. A confirmation compares the whole value before and after
// the question, so any change to the writing meanwhile (an edit, a sync,
// another trash) cancels the removal.
//
// Pure functions of a library value.

#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace velmora {

struct WritingRemovalScope {
  ContentRef ref;
  QString title;
  // The holding thought (a thought holds itself); none for a block that no
  // thought holds, such as a standalone task written on the task screen.
  std::optional<QString> sourceID;
  std::vector<QString> blockIDs;
  // The stored records of blockIDs, in order, skipping ids the library lacks.
  std::vector<Block> blocks;
  std::optional<Timestamp> thoughtTrashed;
  std::map<QString, Timestamp> trashedBlocks;

  friend bool operator==(const WritingRemovalScope&, const WritingRemovalScope&) = default;
};

// Without `permanent`: a thought not in the Trash (its listed blocks), or an
// available block with the blocks nested under it among its thought's
// available blocks. With `permanent`: a thought in the Trash (every block it
// owns), or a block in the block trash (its trashed branch). None otherwise.
std::optional<WritingRemovalScope> writingRemovalScope(const Collection& library, const ContentRef& ref,
                                                       bool permanent);

// The number of available blocks nested under a block within its holding
// thought; zero without one.
qsizetype nestedBlockCount(const Collection& library, const QString& blockID);

} // namespace velmora

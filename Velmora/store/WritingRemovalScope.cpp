/*
 * Computes what a removal covers from a library value alone. The requested state is checked first,
 * then the block ids are chosen by kind of writing and by permanent or not, and last the title,
 * holder, records and trash dates are copied in. Because the records themselves are copied,
 * comparing two scopes also reveals an edit that left the ids unchanged.
 */
#include "Velmora/store/WritingRemovalScope.h"

#include "core/model/Availability.h"
#include "core/model/ReadableText.h"
#include "core/model/Trash.h"
#include "core/model/WritingStructure.h"

namespace velmora {

namespace {

// The block and the blocks nested under it among the holder's available blocks.
std::vector<QString> blockWithDescendants(const Collection& library, const QString& blockID, const Thought* holder) {
  // The block's own id comes first, and it is the whole result when no thought holds it.
  std::vector<QString> ids{blockID};
  if (!holder) return ids;
  const std::vector<Block> visible = content(library, ContentRef::thought(holder->id));
  // The range is half open and leaves out the block itself: begin 3 and end 5 add the blocks at 3
  // and 4.
  if (const auto range = WritingStructure::descendants(blockID, visible))
    for (qsizetype i = range->begin; i < range->end; ++i) ids.push_back(visible[std::size_t(i)].id);
  return ids;
}

} // namespace

qsizetype nestedBlockCount(const Collection& library, const QString& blockID) {
  const Thought* holder = source(library, ContentRef::block(blockID));
  if (!holder) return 0;
  const std::vector<Block> visible = content(library, ContentRef::thought(holder->id));
  const auto range = WritingStructure::descendants(blockID, visible);
  return range ? range->size() : 0;
}

std::optional<WritingRemovalScope> writingRemovalScope(const Collection& library, const ContentRef& ref,
                                                       bool permanent) {
  const Thought* holder = source(library, ref);
  WritingRemovalScope scope;
  scope.ref = ref;
  if (ref.isThought()) {
    const Thought* thought = library.thoughts.find(ref.rawID);
    // One comparison serves both modes: a permanent removal needs a trash date, a move to the
    // Trash needs none.
    if (!thought || thought->trashed.has_value() != permanent) return std::nullopt;
    scope.blockIDs = permanent ? ownedBlockIDs(library, thought->id) : thought->blocks;
  } else {
    if (!library.blocks.contains(ref.rawID)) return std::nullopt;
    if (permanent) {
      if (!library.trashBlocks.contains(ref.rawID)) return std::nullopt;
      scope.blockIDs = trashedBranchIDs(library, ref.rawID);
    } else {
      if (!isAvailable(library, ref)) return std::nullopt;
      scope.blockIDs = blockWithDescendants(library, ref.rawID, holder);
    }
  }
  scope.title = displayName(library, ref);
  if (holder) {
    scope.sourceID = holder->id;
    scope.thoughtTrashed = holder->trashed;
  }
  scope.blocks.reserve(scope.blockIDs.size());
  for (const QString& id : scope.blockIDs) {
    // An id without a record adds nothing here, so blocks can be shorter than blockIDs and the two
    // must not be paired by index.
    if (const Block* block = library.blocks.find(id)) scope.blocks.push_back(*block);
    if (const Timestamp* trashed = library.trashBlocks.find(id)) scope.trashedBlocks.emplace(id, *trashed);
  }
  return scope;
}

} // namespace velmora

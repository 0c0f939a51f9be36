/*
 * Steps a copy of the library through an entry's change lists, one map after another, and returns
 * nothing as soon as one change doesn't fit. The helpers pick the from and to side by direction,
 * so undo and redo share one path. A helper that fails may leave its map half stepped, which does
 * no harm because the copy is dropped. Cells run on the blocks map that the whole-block changes
 * have already stepped. The reference pass comes last because it works from the finished maps,
 * limited to the thoughts that touchedThoughts gathers when it can.
 */
#include "core/history/EntryApplication.h"

#include "core/history/ChangeFitting.h"
#include "core/history/WorkspaceApplication.h"
#include "core/model/LocationIndex.h"
#include "core/model/ThoughtReferences.h"

namespace velmora {

namespace {

bool titleIsChosen(const Thought& thought) {
  return thought.titleIsUserChosen.value_or(false);
}

bool applyThoughts(const std::vector<ObjectChange<Thought>>& changes, Collection::Thoughts& thoughts,
                   Traversal direction) {
  for (const ObjectChange<Thought>& change : changes) {
    const std::optional<Thought>& from = fromSide(change, direction);
    const std::optional<Thought>& to = toSide(change, direction);
    const Thought* stored = thoughts.find(change.key);
    if (stored && from && to) {
      Thought current = *stored;
      // If the entry retitled A to B and blocks were added since, undo writes A and keeps the new
      // blocks; if the title is C by now, the change is refused.
      if (!stepField(current, *from, *to, &Thought::title) ||
          !stepField(current, *from, *to, &Thought::titleIsUserChosen) ||
          !stepField(current, *from, *to, &Thought::blocks) || !stepField(current, *from, *to, &Thought::trashed) ||
          !stepField(current, *from, *to, &Thought::importedSource))
        return false;
      thoughts.set(change.key, std::move(current));
    } else if (stored && from) {
      // Opening a thought, or a generated title following its writing, must
      // not stop undoing its creation.
      Thought current = *stored;
      // Levelling these fields on the copy makes the comparison below skip them, while a
      // difference in any other field still refuses the removal. A thought created as Untitled and
      // since titled Milk by generation can go; once the user has chosen a new title, the undo is
      // refused.
      current.opened = from->opened;
      if (!current.importedSource && !from->importedSource && !titleIsChosen(current) && !titleIsChosen(*from))
        current.title = from->title;
      if (!(current == *from)) return false;
      thoughts.remove(change.key);
    } else if (!applyWholeValue(thoughts, change.key, from, to)) {
      // Reached when the key is already taken though the change adds the thought, or when the
      // thought to alter or remove is gone.
      return false;
    }
  }
  return true;
}

// Blanks the two parts that are merged on their own, so that comparing two results compares only
// the writing. It works on its own copy of the block.
Block writingOnly(Block block) {
  block.checked = false;
  block.task.reset();
  return block;
}

// With the empty planning standing in for a missing one, a change that only added a due date also
// fits a block that has gained a planned date since, and both dates remain.
bool applyPlanning(Block& current, const Block& from, const Block& to) {
  if (from.task == to.task) return true;
  const TaskPlanning none = TaskPlanning::make(false, std::nullopt);
  const TaskPlanning f = from.task.value_or(none);
  const TaskPlanning t = to.task.value_or(none);
  TaskPlanning c = current.task.value_or(none);
  if (!stepField(c, f, t, &TaskPlanning::standalone) || !stepField(c, f, t, &TaskPlanning::created) ||
      !stepField(c, f, t, &TaskPlanning::planned) || !stepField(c, f, t, &TaskPlanning::due) ||
      !stepField(c, f, t, &TaskPlanning::reminder) || !stepField(c, f, t, &TaskPlanning::reminderFollowsPlan) ||
      !stepField(c, f, t, &TaskPlanning::followingInlineReminderID) || !stepField(c, f, t, &TaskPlanning::completed))
    return false;
  // The planning is dropped only if nothing is left in it and the to-side has none; fields set
  // since keep it alive, and an empty planning on the to-side is stored as such.
  if (c == none && !to.task)
    current.task.reset();
  else
    current.task = std::move(c);
  return true;
}

bool mergeBlock(Block& current, const Block& from, const Block& to) {
  const Block fromWriting = writingOnly(from);
  if (fromWriting != writingOnly(to)) {
    if (writingOnly(current) != fromWriting) return false;
    Block next = to;
    // These two keep the present values, not those of `to`, because the steps below test them
    // against the from-side. Copying them from `to` would overwrite a later tick or make an
    // altered field look like a misfit.
    next.checked = current.checked;
    next.task = std::move(current.task);
    current = std::move(next);
  }
  return stepField(current, from, to, &Block::checked) && applyPlanning(current, from, to);
}

// Unlike a thought, a block is removed only if it equals the from-side in full, tick and planning
// included.
bool applyBlocks(const std::vector<ObjectChange<Block>>& changes, Collection::Blocks& blocks, Traversal direction) {
  for (const ObjectChange<Block>& change : changes) {
    const std::optional<Block>& from = fromSide(change, direction);
    const std::optional<Block>& to = toSide(change, direction);
    const Block* stored = blocks.find(change.key);
    if (stored && from && to) {
      Block current = *stored;
      if (!mergeBlock(current, *from, *to)) return false;
      blocks.set(change.key, std::move(current));
    } else if (!applyWholeValue(blocks, change.key, from, to)) {
      return false;
    }
  }
  return true;
}

// A cell is written only while it still holds the from-side; the rest of the
// block stays as it is now.
bool applyCells(const std::vector<CellChange>& changes, Collection::Blocks& blocks, Traversal direction) {
  // The block is looked up anew for each change, so a second cell of the same table builds on the
  // first one's result.
  for (const CellChange& change : changes) {
    const Block* stored = blocks.find(change.key);
    if (!stored) return false;
    const std::optional<CellText> current = cellText(*stored, change.at);
    if (!current || !(*current == fromSide(change, direction))) return false;
    blocks.set(change.key, cellWith(*stored, change.at, toSide(change, direction)));
  }
  return true;
}

bool isManual(const Connection* connection) {
  return connection && connection->isManual();
}
bool isManual(const std::optional<Connection>& connection) {
  return connection && connection->isManual();
}

// Only the manual state is applied: reference connections follow the links
// in the writing and are rebuilt afterwards.
bool applyConnections(const std::vector<ObjectChange<Connection>>& changes, Collection::Connections& connections,
                      Traversal direction) {
  for (const ObjectChange<Connection>& change : changes) {
    const std::optional<Connection>& from = fromSide(change, direction);
    const std::optional<Connection>& to = toSide(change, direction);
    // A change that leaves the manual state alone is passed over without a look at the library, so
    // it can't be a misfit.
    if (isManual(from) == isManual(to)) continue;
    if (isManual(connections.find(change.key)) != isManual(from)) return false;
    if (isManual(to))
      connections.set(change.key, Connection{to->a, to->b, std::nullopt, std::nullopt});
    else
      connections.remove(change.key);
  }
  return true;
}

template <class V>
bool applyWholeValues(const std::vector<ObjectChange<V>>& changes, PersistentMap<QString, V>& map,
                      Traversal direction) {
  for (const ObjectChange<V>& change : changes)
    if (!applyWholeValue(map, change.key, fromSide(change, direction), toSide(change, direction))) return false;
  return true;
}

// Adds the thought that lists a block carrying thought links, according to
// the library's location index; false when the index has no entry for it or
// the entry is not the thought's list (a stale index hides owners, so only
// the whole pass can tell). A block without such links makes no references
// and adds nothing.
bool addListingThought(const Collection& library, const QString& blockID, std::vector<QString>& thoughts) {
  const Block* block = library.blocks.find(blockID);
  // The caller asks about one side at a time, so a block that the step adds or removes is missing
  // on the other side; that is no failure and adds no owner.
  if (!block || !hasThoughtLinkAddress(*block)) return true;
  if (!library.blockLocations) return false;
  const BlockLocation* location = library.blockLocations->find(blockID);
  if (!location) return false;
  const Thought* thought = library.thoughts.find(location->thoughtID);
  if (!thought || !positionNear(thought->blocks, blockID, location->index)) return false;
  thoughts.push_back(thought->id);
  return true;
}

void addThoughtEnd(const ContentRef& end, std::vector<QString>& thoughts) {
  if (end.isThought()) thoughts.push_back(end.rawID);
}

// The thoughts whose links or connections the entry may change, on either
// side of its application; nothing when only the whole pass can tell.
std::optional<std::vector<QString>> touchedThoughts(const HistoryEntry& entry, const Collection& before,
                                                    const Collection& after) {
  std::vector<QString> thoughts;
  for (const ObjectChange<Thought>& change : entry.thoughts) {
    // Judged by the two libraries rather than by the sides of the change, so undoing a removal
    // counts as adding a thought, too.
    if (!before.thoughts.contains(change.key) && after.thoughts.contains(change.key)) return std::nullopt;
    thoughts.push_back(change.key);
  }
  auto addOwners = [&](const QString& blockID) {
    return addListingThought(before, blockID, thoughts) && addListingThought(after, blockID, thoughts);
  };
  for (const ObjectChange<Block>& change : entry.blocks)
    if (!addOwners(change.key)) return std::nullopt;
  for (const CellChange& change : entry.cells)
    if (!addOwners(change.key)) return std::nullopt;
  for (const ObjectChange<Timestamp>& change : entry.trashBlocks)
    if (!addOwners(change.key)) return std::nullopt;
  if (entry.blockLocations)
    for (const ObjectChange<BlockLocation>& change : *entry.blockLocations)
      for (const std::optional<BlockLocation>& side : {change.before, change.after})
        if (side) thoughts.push_back(side->thoughtID);
  for (const ObjectChange<Connection>& change : entry.connections)
    for (const std::optional<Connection>& side : {change.before, change.after})
      if (side) addThoughtEnd(side->a, thoughts), addThoughtEnd(side->b, thoughts);
  return thoughts;
}

} // namespace

std::optional<Collection> applyHistoryEntry(const HistoryEntry& entry, const Collection& library, Traversal direction,
                                            const PartRunner& runner, ReferencePass pass) {
  Collection next = library;
  if (!applyThoughts(entry.thoughts, next.thoughts, direction)) return std::nullopt;
  if (!applyBlocks(entry.blocks, next.blocks, direction)) return std::nullopt;
  if (!applyCells(entry.cells, next.blocks, direction)) return std::nullopt;
  if (!applyConnections(entry.connections, next.connections, direction)) return std::nullopt;
  if (!applyWorkspaceChanges(entry.workspaces, next.workspaces, direction)) return std::nullopt;
  if (!applyWholeValues(entry.trashBlocks, next.trashBlocks, direction)) return std::nullopt;
  // A missing index starts out empty, so a location change that has a from-side doesn't fit a
  // library without one.
  Collection::Locations locations = next.blockLocations.value_or(Collection::Locations());
  if (entry.blockLocations && !applyWholeValues(*entry.blockLocations, locations, direction)) return std::nullopt;
  next.blockLocations = std::move(locations);
  std::optional<std::vector<QString>> touched;
  // Compares the library on both sides of the step, so it runs once `next` has its location index
  // and before the references are altered.
  if (pass == ReferencePass::touched) touched = touchedThoughts(entry, library, next);
  if (touched)
    reconcileTouchedReferences(next, std::move(*touched));
  else
    rebuildNativeReferences(next, runner);
  return next;
}

} // namespace velmora

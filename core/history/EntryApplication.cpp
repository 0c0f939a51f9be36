#include "core/history/EntryApplication.h"

#include "core/history/ChangeFitting.h"
#include "core/history/WorkspaceApplication.h"
#include "core/model/ThoughtReferences.h"

namespace velmora {

namespace {

bool titleIsChosen(const Thought& thought) { return thought.titleIsUserChosen.value_or(false); }

bool applyThoughts(const std::vector<ObjectChange<Thought>>& changes, Collection::Thoughts& thoughts,
                   Traversal direction) {
  for (const ObjectChange<Thought>& change : changes) {
    const std::optional<Thought>& from = fromSide(change, direction);
    const std::optional<Thought>& to = toSide(change, direction);
    const Thought* stored = thoughts.find(change.key);
    if (stored && from && to) {
      Thought current = *stored;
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
      current.opened = from->opened;
      if (!current.importedSource && !from->importedSource && !titleIsChosen(current) && !titleIsChosen(*from))
        current.title = from->title;
      if (!(current == *from)) return false;
      thoughts.remove(change.key);
    } else if (!applyWholeValue(thoughts, change.key, from, to)) {
      return false;
    }
  }
  return true;
}

Block writingOnly(Block block) {
  block.checked = false;
  block.task.reset();
  return block;
}

bool applyPlanning(Block& current, const Block& from, const Block& to) {
  if (from.task == to.task) return true;
  const TaskPlanning none = TaskPlanning::make(false, std::nullopt);
  const TaskPlanning f = from.task.value_or(none);
  const TaskPlanning t = to.task.value_or(none);
  TaskPlanning c = current.task.value_or(none);
  if (!stepField(c, f, t, &TaskPlanning::standalone) || !stepField(c, f, t, &TaskPlanning::created) ||
      !stepField(c, f, t, &TaskPlanning::planned) || !stepField(c, f, t, &TaskPlanning::due) ||
      !stepField(c, f, t, &TaskPlanning::reminder) || !stepField(c, f, t, &TaskPlanning::reminderFollowsPlan) ||
      !stepField(c, f, t, &TaskPlanning::followingInlineReminderID) ||
      !stepField(c, f, t, &TaskPlanning::completed))
    return false;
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
    next.checked = current.checked;
    next.task = std::move(current.task);
    current = std::move(next);
  }
  return stepField(current, from, to, &Block::checked) && applyPlanning(current, from, to);
}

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

bool isManual(const Connection* connection) { return connection && connection->isManual(); }
bool isManual(const std::optional<Connection>& connection) { return connection && connection->isManual(); }

// Only the manual state is applied: reference connections follow the links
// in the writing and are rebuilt afterwards.
bool applyConnections(const std::vector<ObjectChange<Connection>>& changes, Collection::Connections& connections,
                      Traversal direction) {
  for (const ObjectChange<Connection>& change : changes) {
    const std::optional<Connection>& from = fromSide(change, direction);
    const std::optional<Connection>& to = toSide(change, direction);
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

} // namespace

std::optional<Collection> applyHistoryEntry(const HistoryEntry& entry, const Collection& library,
                                            Traversal direction, const PartRunner& runner) {
  Collection next = library;
  if (!applyThoughts(entry.thoughts, next.thoughts, direction)) return std::nullopt;
  if (!applyBlocks(entry.blocks, next.blocks, direction)) return std::nullopt;
  if (!applyConnections(entry.connections, next.connections, direction)) return std::nullopt;
  if (!applyWorkspaceChanges(entry.workspaces, next.workspaces, direction)) return std::nullopt;
  if (!applyWholeValues(entry.trashBlocks, next.trashBlocks, direction)) return std::nullopt;
  Collection::Locations locations = next.blockLocations.value_or(Collection::Locations());
  if (entry.blockLocations && !applyWholeValues(*entry.blockLocations, locations, direction)) return std::nullopt;
  next.blockLocations = std::move(locations);
  rebuildNativeReferences(next, runner);
  return next;
}

} // namespace velmora

/*
 * Takes a removal scope out of an archive value in place and returns the set of references that
 * went. The set is completed first, because the later passes over connections, workspaces and
 * history all filter against it. Block and thought records go next, then connections are filtered
 * and reference connections rebuilt. The workspace and history helpers hand back a value only when
 * something was dropped, so untouched entries are not written again.
 */
#include "Velmora/store/WritingErasure.h"

#include "Velmora/store/RemovalRules.h"

#include "core/history/WritingChanges.h"
#include "core/model/ThoughtReferences.h"

#include <algorithm>

namespace velmora {

namespace {

void removeBlockRecords(Collection& library, const QString& blockID) {
  library.blocks.remove(blockID);
  library.trashBlocks.remove(blockID);
  if (library.blockLocations) library.blockLocations->remove(blockID);
}

// A block can be listed by several thoughts: every list lets go of it.
void unlistBlocks(Collection& library, const QSet<QString>& ids) {
  // Changed thoughts are gathered here and written after the walk, so the table is not modified
  // while forEach is going through it.
  std::vector<std::pair<QString, Thought>> changed;
  library.thoughts.forEach([&](const QString& id, const Thought& thought) {
    if (std::ranges::none_of(thought.blocks, [&](const QString& block) { return ids.contains(block); })) return;
    Thought kept = thought;
    std::erase_if(kept.blocks, [&](const QString& block) { return ids.contains(block); });
    changed.emplace_back(id, std::move(kept));
  });
  for (auto& [id, thought] : changed) library.thoughts.set(id, std::move(thought));
}

// Filters a copy and compares it with the original; an equal copy gives nothing, which tells the
// caller to leave that workspace alone.
std::optional<Workspace> withoutDeleted(const Workspace& workspace, const QSet<ContentRef>& removed) {
  Workspace kept = workspace;
  std::erase_if(kept.cards, [&](const Card& card) { return removed.contains(card.ref); });
  if (kept.center && removed.contains(*kept.center)) kept.center.reset();
  std::erase_if(kept.excluded, [&](const ContentRef& ref) { return removed.contains(ref); });
  std::erase_if(kept.declined, [&](const ContentRef& ref) { return removed.contains(ref); });
  if (kept == workspace) return std::nullopt;
  return kept;
}

// A step is dropped whole, even if it also changed writing that stays. With undo steps A, B, C
// where only B touches the removed writing, A, C remain.
std::optional<History> withoutSteps(const History& history, const QSet<ContentRef>& removed) {
  const auto touches = [&](const HistoryEntry& entry) { return changesWriting(entry, removed); };
  if (std::ranges::none_of(history.undo, touches) && std::ranges::none_of(history.redo, touches)) return std::nullopt;
  History kept = history;
  std::erase_if(kept.undo, touches);
  std::erase_if(kept.redo, touches);
  return kept;
}

} // namespace

QSet<ContentRef> eraseWriting(Archive& archive, const WritingRemovalScope& scope, const PartRunner& runner) {
  Collection& library = archive.collection;
  QSet<ContentRef> removed{scope.ref};
  for (const QString& id : scope.blockIDs) removed.insert(ContentRef::block(id));

  if (scope.ref.isBlock()) {
    // The scope's blocks are the trashed branch, its root first.
    QSet<QString> branch(scope.blockIDs.begin(), scope.blockIDs.end());
    // The root is added explicitly, so it is erased even if the scope's list lacks it; the set
    // absorbs the duplicate otherwise.
    branch.insert(scope.ref.rawID);
    removed.insert(ContentRef::block(scope.ref.rawID));
    unlistBlocks(library, branch);
    for (const QString& id : branch) removeBlockRecords(library, id);
  } else {
    const QString& thoughtID = scope.ref.rawID;
    for (const QString& id : scope.blockIDs) removeBlockRecords(library, id);
    library.blockLocations = blockLocationsAfterDeletingThought(library.blockLocations, thoughtID);
    library.thoughts.remove(thoughtID);
  }

  library.connections = connectionsAfterDeletion(library.connections, removed);
  // Must follow the record removal above, so that references are derived only from writing that
  // remains.
  rebuildNativeReferences(library, runner);

  std::vector<std::pair<QString, Workspace>> workspaces;
  library.workspaces.forEach([&](const QString& id, const Workspace& workspace) {
    if (std::optional<Workspace> kept = withoutDeleted(workspace, removed))
      workspaces.emplace_back(id, std::move(*kept));
  });
  for (auto& [id, workspace] : workspaces) library.workspaces.set(id, std::move(workspace));

  // Same two-pass pattern as for the workspaces: collect during the walk, write afterwards.
  std::vector<std::pair<QString, History>> histories;
  archive.history.forEach([&](const QString& key, const History& history) {
    if (std::optional<History> kept = withoutSteps(history, removed)) histories.emplace_back(key, std::move(*kept));
  });
  for (auto& [key, history] : histories) archive.history.set(key, std::move(history));
  return removed;
}

} // namespace velmora

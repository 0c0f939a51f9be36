// The archive's after-assignment hook (revision counters, discovery, change
// publication) and the derived lists other parts read.
#include "Velmora/store/AppStore.h"

#include "core/foundation/TextOrder.h"

#include <QMetaObject>

#include <algorithm>

namespace velmora {

namespace {

// Whether thoughts changed as canvases and search see them: opening a thought
// or confirming its title does not count. Costs the difference of the maps.
bool canvasThoughtsChanged(const Collection::Thoughts& now, const Collection::Thoughts& before) {
  if (now == before) return false;
  if (now.size() != before.size()) return true;
  bool changed = false;
  // Equal sizes do not rule out one thought added and another removed, so the additions and
  // removals are checked as well.
  Collection::Thoughts::diff(
      before, now, [&](const QString&, const Thought&) { changed = true; },
      [&](const QString&, const Thought&) { changed = true; },
      [&](const QString&, const Thought& old, const Thought& current) {
        if (old.title != current.title || old.blocks != current.blocks || old.trashed != current.trashed ||
            old.importedSource != current.importedSource || old.created != current.created)
          changed = true;
      });
  return changed;
}

bool isListed(const Workspace& workspace) { return workspace.saved && !workspace.trashed; }

// Whether the listed workspaces (saved, not trashed) or their titles changed.
bool searchWorkspacesChanged(const Collection::Workspaces& now, const Collection::Workspaces& before) {
  if (now == before) return false;
  // Finds workspaces that are new, newly listed or renamed. One that left the list is invisible to
  // this pass, so the second pass walks the earlier map.
  for (const auto& [id, workspace] : now) {
    if (!isListed(workspace)) continue;
    const Workspace* old = before.find(id);
    if (!old || !isListed(*old) || old->title != workspace.title) return true;
  }
  for (const auto& [id, workspace] : before) {
    if (!isListed(workspace)) continue;
    const Workspace* current = now.find(id);
    if (!current || !current->saved || current->trashed) return true;
  }
  return false;
}

bool syncRecordsDiffer(const std::optional<SyncReplica>& a, const std::optional<SyncReplica>& b) {
  if (a.has_value() != b.has_value()) return true;
  // Two absent replicas count as equal. For two present ones just the records are compared, so a
  // change elsewhere in the replica is not reported as a change of records.
  return a && !(a->records == b->records);
}

} // namespace

void AppStore::setArchive(Archive archive) {
  // The earlier archive is moved out rather than dropped, since the hook works by comparing the
  // two. Until the store is complete, assignments count no revision and publish nothing.
  Archive old = std::exchange(archive_, std::move(archive));
  if (complete_) afterArchiveAssignment(old);
}

void AppStore::afterArchiveAssignment(const Archive& old) {
  ++archiveRevision_;
  archiveNeedsSave_ = true;
  // Taken and cleared in one step: the flag vouches for this assignment alone, and the next one is
  // compared again. While it is set, the comparisons below are skipped and the writing counts as
  // changed.
  const bool known = std::exchange(knownWritingChange_, false);

  const Collection& now = archive_.collection;
  const Collection& before = old.collection;
  // Cheapest comparisons first; whole values only when these agree.
  const bool writing = known || !(now.blocks == before.blocks) || canvasThoughtsChanged(now.thoughts, before.thoughts) ||
                       !(now.trashBlocks == before.trashBlocks) || !(now.blockLocations == before.blockLocations);
  // There are three outcomes. Changed writing raises both revisions; an equal collection raises
  // neither; any other difference raises the collection revision alone. Opening a thought is of
  // the last kind, so canvases that watch the writing revision need not rebuild for it.
  bool collectionChanged = true;
  if (writing) {
    ++collectionRevision_;
    ++canvasWritingRevision_;
  } else if (now == before) {
    collectionChanged = false;
  } else {
    ++collectionRevision_;
  }
  bool listedWorkspaces = false;
  if (collectionChanged && searchWorkspacesChanged(now.workspaces, before.workspaces)) {
    ++workspaceSearchRevision_;
    listedWorkspaces = true;
  }

  const AppSession& session = archive_.session;
  const bool sessionChanged = !(session == old.session);
  // Discovery may not exist yet. Switching workspace or leaving the canvas cancels what was under
  // way, and this has to come before scheduling, or the new run would be cancelled with the old.
  if (discovery_) {
    if (session.workspaceID != old.session.workspaceID || (old.session.onCanvas && !session.onCanvas))
      discovery_->cancel();
    if (collectionChanged || sessionChanged) discovery_->schedule();
  }

  LibraryChanges changes;
  changes.collection = collectionChanged;
  changes.writing = writing;
  changes.listedWorkspaces = listedWorkspaces;
  changes.session = sessionChanged;
  changes.history = !(archive_.history == old.history);
  changes.activity = !(archive_.activity == old.activity);
  changes.syncRecords = syncRecordsDiffer(archive_.sync, old.sync);
  // An assignment that changed none of these parts is not announced, though it has raised the
  // archive revision and marked the archive for saving.
  if (changes.any()) publish(changes);
}

void AppStore::publish(const LibraryChanges& changes) {
  // Assignments made before the event loop runs again are merged into one signal. If the first
  // changes writing and the second the session, listeners hear once, with both set.
  pendingChanges_ |= changes;
  if (publicationPosted_) return;
  publicationPosted_ = true;
  // Queued even on the same thread, so listeners run after the current operation has finished, not
  // in the middle of it. If the store is destroyed first, Qt drops the call.
  QMetaObject::invokeMethod(this, &AppStore::emitPendingChanges, Qt::QueuedConnection);
}

void AppStore::emitPendingChanges() {
  // The flag and the pending changes are cleared before the signal goes out. A listener that
  // assigns the archive again then posts a new publication instead of having its change lost.
  publicationPosted_ = false;
  const LibraryChanges changes = std::exchange(pendingChanges_, LibraryChanges{});
  if (changes.any()) Q_EMIT libraryChanged(changes);
}

// ---- derived lists ----

std::optional<Workspace> AppStore::workspace() const {
  const auto& id = archive_.session.workspaceID;
  if (!id) return std::nullopt;
  const Workspace* stored = archive_.collection.workspaces.find(*id);
  if (!stored || stored->trashed) return std::nullopt;
  // The live camera is laid over a copy, so the archive keeps its stored zoom and pan.
  Workspace current = *stored;
  if (auto camera = canvasCameras_.find(*id); camera != canvasCameras_.end()) {
    current.zoom = camera->second.zoom;
    current.panX = camera->second.x;
    current.panY = camera->second.y;
  }
  return current;
}

const std::vector<Thought>& AppStore::liveThoughts() const {
  const Collection::Thoughts& thoughts = archive_.collection.thoughts;
  // The cache holds as long as the thoughts equal those it was made from. After a change, the next
  // call refills the same vector, so a caller must not keep the returned reference, or references
  // to its elements, across an assignment of the archive.
  if (liveThoughtSource_ == thoughts) return liveThoughtCache_;
  liveThoughtSource_ = thoughts;
  liveThoughtCache_.clear();
  for (const auto& [id, thought] : thoughts)
    if (!thought.trashed) liveThoughtCache_.push_back(thought);
  // Equal dates fall back to the id so the order is the same in every run.
  std::ranges::sort(liveThoughtCache_, [](const Thought& a, const Thought& b) {
    if (a.opened != b.opened) return a.opened > b.opened;
    return textLess(a.id, b.id);
  });
  return liveThoughtCache_;
}

std::vector<Workspace> AppStore::savedWorkspaces() const {
  std::vector<Workspace> result;
  for (const auto& [id, workspace] : archive_.collection.workspaces)
    if (isListed(workspace)) result.push_back(workspace);
  std::ranges::sort(result, [](const Workspace& a, const Workspace& b) {
    if (a.opened != b.opened) return a.opened > b.opened;
    return textLess(a.id, b.id);
  });
  return result;
}

std::vector<Workspace> AppStore::trashedWorkspaces() const {
  std::vector<Workspace> result;
  for (const auto& [id, workspace] : archive_.collection.workspaces)
    if (workspace.trashed) result.push_back(workspace);
  std::ranges::sort(result, [](const Workspace& a, const Workspace& b) {
    // Dereferencing is sound because the loop above collected just workspaces with a trashed date.
    if (*a.trashed != *b.trashed) return *a.trashed > *b.trashed;
    return textLess(a.id, b.id);
  });
  return result;
}

void AppStore::stabilizeSidebar() {
  std::vector<QString> workspaceIDs;
  for (const Workspace& workspace : savedWorkspaces()) workspaceIDs.push_back(workspace.id);
  std::vector<QString> thoughtIDs;
  for (const Thought& thought : liveThoughts()) thoughtIDs.push_back(thought.id);
  // Recorded ids stay in front and unrecorded ones follow by opened date: with b recorded and a,
  // b, c saved, the result is b, a, c. Writing this down stops later openings from reshuffling the
  // unrecorded part. The folded sections pass through unchanged.
  SidebarHistory steadied{sidebarOrder(sidebarHistory_.workspaces, workspaceIDs, 64),
                          sidebarOrder(sidebarHistory_.thoughts, thoughtIDs, 8), sidebarHistory_.collapsed};
  if (steadied == sidebarHistory_) return;
  setSidebarHistory(std::move(steadied));
}

} // namespace velmora

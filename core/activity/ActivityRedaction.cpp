/*
 * Removes ids of deleted content from the ledger's events. The two wider entry points only gather
 * ids into a RemovedContent; the ledger is written in redactRemovedContent alone. There each event
 * first passes a cheap test, then an edited copy is made and compared with the original, so an
 * event that comes out the same is not stored again.
 */
#include "core/activity/ActivityRedaction.h"

#include "core/activity/ActivityIndex.h"
#include "core/sync/SyncRegisterJoin.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// An id is looked up only in the set of its own kind: a thought whose id happens to be among the
// removed blocks stays. Imported targets match no set.
bool removedTarget(const ActivityTarget& target, const RemovedContent& removed) {
  switch (target.kind) {
  case ActivityTarget::Kind::thought: return removed.thoughts.contains(target.rawID);
  case ActivityTarget::Kind::task: return removed.blocks.contains(target.rawID);
  case ActivityTarget::Kind::workspace: return removed.workspaces.contains(target.rawID);
  case ActivityTarget::Kind::imported: return false;
  }
  return false;
}

// The event as redaction leaves it; none when it goes.
std::optional<ActivityEvent> redacted(const ActivityEvent& event, const RemovedContent& removed) {
  // The two tests that drop the whole event come before the copy is made.
  if (removedTarget(event.target, removed)) return std::nullopt;
  if (event.taskID && removed.blocks.contains(*event.taskID)) return std::nullopt;
  ActivityEvent kept = event;
  // The event outlives its workspace, so id and title are cleared together; a title left behind
  // would still show the removed name.
  if (kept.workspaceID && removed.workspaces.contains(*kept.workspaceID)) {
    kept.workspaceID.reset();
    kept.workspaceTitle.reset();
  }
  if (kept.members) {
    // With no removed thoughts the filter is skipped, but the emptiness test below still runs.
    // Members {a, b} with a removed become {b}; with both removed, or with a list that was empty
    // from the start, the event goes.
    if (!removed.thoughts.isEmpty())
      std::erase_if(*kept.members, [&](const QString& member) { return removed.thoughts.contains(member); });
    if (kept.members->empty()) return std::nullopt;
  }
  return kept;
}

// Must say yes for every case in which redacted() drops or alters an event, since a no ends the
// work on it. A yes may be wrong: any member list gets one unread, because even an empty list
// matters.
bool mayChange(const ActivityEvent& event, const RemovedContent& removed) {
  if (event.members) return true;
  if (event.target.kind != ActivityTarget::Kind::imported && removedTarget(event.target, removed)) return true;
  if (event.taskID && removed.blocks.contains(*event.taskID)) return true;
  return event.workspaceID && removed.workspaces.contains(*event.workspaceID);
}

} // namespace

RemovedContent RemovedContent::of(const QSet<ContentRef>& refs) {
  RemovedContent removed;
  // The conditional picks the set itself, not a copy, so the insert lands in `removed`. Workspaces
  // stay empty on this route.
  for (const ContentRef& ref : refs) (ref.isThought() ? removed.thoughts : removed.blocks).insert(ref.rawID);
  return removed;
}

void redactRemovedContent(ActivityLedger& ledger, const RemovedContent& removed, ActivityIndex* index) {
  const auto redact = [&](const QString& key, const ActivityEvent& event) {
    if (!mayChange(event, removed)) return;
    std::optional<ActivityEvent> kept = redacted(event, removed);
    // Only a dropped or really different event touches the map, which is why a second run with the
    // same ids writes nothing.
    if (!kept)
      ledger.events.remove(key);
    else if (!(*kept == event))
      ledger.events.set(key, std::move(*kept));
  };
  // The events as they were when the pass began; the ledger changes meanwhile.
  const ActivityLedger::Events visited = ledger.events;
  if (index) {
    // The index is given the same snapshot in which its keys are then looked up; a key the
    // snapshot lacks is skipped.
    index->follow(visited);
    for (const QString& key : index->eventsNaming(removed))
      if (const ActivityEvent* event = visited.find(key)) redact(key, *event);
    return;
  }
  for (const auto& [key, event] : visited) redact(key, event);
}

// Gathers the missing ids of all events first and redacts afterwards, so the ledger does not
// change under this walk and an id missing for one event is taken out of the others too.
void redactMissingContent(ActivityLedger& ledger, const Collection& library) {
  RemovedContent missing;
  for (const auto& [id, event] : ledger.events) {
    const ActivityTarget& target = event.target;
    switch (target.kind) {
    case ActivityTarget::Kind::thought:
      if (!library.thoughts.contains(target.rawID)) missing.thoughts.insert(target.rawID);
      break;
    case ActivityTarget::Kind::task:
      if (!library.blocks.contains(target.rawID)) missing.blocks.insert(target.rawID);
      break;
    case ActivityTarget::Kind::workspace:
      if (!library.workspaces.contains(target.rawID)) missing.workspaces.insert(target.rawID);
      break;
    case ActivityTarget::Kind::imported: break;
    }
    // Lands in the same set as task targets: an event about a thought the library still holds goes
    // when the block of its task is missing.
    if (event.taskID && !library.blocks.contains(*event.taskID)) missing.blocks.insert(*event.taskID);
    if (event.workspaceID && !library.workspaces.contains(*event.workspaceID))
      missing.workspaces.insert(*event.workspaceID);
    // An empty list adds no id here, yet its event still goes, because the pass below runs without
    // an index and visits every event.
    if (event.members)
      for (const QString& member : *event.members)
        if (!library.thoughts.contains(member)) missing.thoughts.insert(member);
  }
  redactRemovedContent(ledger, missing);
}

void redactDeletedSources(ActivityLedger& ledger, const SyncReplica& replica) {
  // Nothing to take out of an empty ledger: the walk over every record is
  // the cost here.
  if (ledger.events.empty()) return;
  static const QString thoughtPrefix = QStringLiteral("thought:");
  static const QString blockPrefix = QStringLiteral("block:");
  static const QString workspacePrefix = QStringLiteral("workspace:");
  RemovedContent deleted;
  replica.records.forEach([&](const QString& key, const SyncRegister& record) {
    // A register without versions is no evidence of a deletion.
    if (record.versions.empty()) return;
    // Most registers hold one version, which is the preferred one whatever
    // was chosen: only a deletion needs the key's kind.
    if (record.versions.size() == 1 && record.versions.front().value) return;
    QSet<QString>* into = nullptr;
    qsizetype prefix = 0;
    if (key.startsWith(thoughtPrefix)) {
      into = &deleted.thoughts;
      prefix = thoughtPrefix.size();
    } else if (key.startsWith(blockPrefix)) {
      into = &deleted.blocks;
      prefix = blockPrefix.size();
    } else if (key.startsWith(workspacePrefix)) {
      into = &deleted.workspaces;
      prefix = workspacePrefix.size();
    } else {
      return;
    }
    // Reached by a lone deletion or by several versions side by side. With a value beside a
    // deletion, the version preferred under the recorded choice decides: if it has a value, the
    // content still exists and its id is not collected.
    const SyncVersion* version = preferredVersion(record, replica.preferredVersions.find(key));
    if (version && version->value) return;
    // The prefix length includes the colon: "thought:ab" cut after 8 units leaves "ab", the raw id
    // that events carry.
    into->insert(key.mid(prefix));
  });
  redactRemovedContent(ledger, deleted);
}

} // namespace velmora

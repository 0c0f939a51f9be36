/*
 * Brings a snapshot into line with the given library in place, testing each group's target first
 * and, where that still exists, its events one by one.
 */
#include "Velmora/activity/ActivitySnapshotScrub.h"

#include "core/model/Collection.h"

namespace velmora {

void scrubActivitySnapshot(ActivitySnapshot& snapshot, const Collection& library) {
  for (ActivityGroup& group : snapshot.groups) {
    if (!group.target.exists(library)) {
      group.title = QStringLiteral("Unavailable item");
      group.events = ActivityEventList();
      group.context.clear();
      group.summary.clear();
      continue;
    }
    bool changed = false;
    std::vector<ActivityEvent> kept;
    kept.reserve(group.events.size());
    for (const ActivityEvent& event : group.events) {
      if (event.taskID && !library.blocks.contains(*event.taskID)) {
        changed = true;
        continue;
      }
      ActivityEvent copy = event;
      if (copy.workspaceID && !library.workspaces.contains(*copy.workspaceID)) {
        copy.workspaceID.reset();
        copy.workspaceTitle.reset();
        group.context.clear();
        changed = true;
      }
      kept.push_back(std::move(copy));
    }
    // A group that lost nothing keeps the list it has.
    if (changed) group.events = ActivityEventList(std::move(kept));
  }
  // Renewed even if nothing was taken out, so an index built for the old version is not used for
  // these groups.
  snapshot.groupsVersion = QUuid::createUuid();
}

} // namespace velmora

#pragma once
// Taking content that left the library for good out of the ledger. An event
// about a removed thought, task or workspace, or about a task (taskID) that
// was removed, goes; an event recorded while a removed workspace was current
// keeps everything but that workspace's id and title; removed thoughts leave
// member lists, and an event whose member list ends up empty (or was empty)
// goes. Kept events keep their ids, titles and sequence numbers; the ledger's
// sequence and policy never change. Running a redaction twice changes
// nothing the second time.
//
// Three ways to say what was removed:
// - exactly (redactRemovedContent): what a permanent deletion deleted;
// - against a library (redactMissingContent): everything an event names that
//   the library does not hold. Only safe where the ledger can name nothing
//   the library never held: events received through sync can arrive before
//   the writing they are about, so deletions on this device redact exactly;
// - from the library's sync replica (redactDeletedSources): the thoughts,
//   blocks and workspaces whose "thought:", "block:" or "workspace:" record's
//   preferred version is a deletion (every version deletes it, or the version
//   chosen in a conflict does). Other keys never count.

#include "core/activity/ActivityLedger.h"
#include "core/model/Collection.h"
#include "core/model/ContentRef.h"
#include "core/sync/SyncReplica.h"

#include <QSet>
#include <QString>

namespace velmora {

struct RemovedContent {
  QSet<QString> thoughts;
  QSet<QString> blocks;
  QSet<QString> workspaces;

  // Thought references go to thoughts, block references to blocks.
  static RemovedContent of(const QSet<ContentRef>& refs);
  friend bool operator==(const RemovedContent&, const RemovedContent&) = default;
};

class ActivityIndex;

// With an index, only the events that name removed content (and those with
// member lists) are read.
void redactRemovedContent(ActivityLedger& ledger, const RemovedContent& removed, ActivityIndex* index = nullptr);
void redactMissingContent(ActivityLedger& ledger, const Collection& library);
void redactDeletedSources(ActivityLedger& ledger, const SyncReplica& replica);

} // namespace velmora

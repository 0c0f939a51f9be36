#pragma once
// The one value persisted for a library: the library content, the session,
// the undo histories of every scope, the library's sync replica, the saved
// view state, the activity ledger and the activity ledger's own replica.
// Copying it is O(1) in the size of the library: every large map inside is a
// PersistentMap (the histories too, keyed by undo scope).
//
// Equality compares all seven fields in order; maps compare by content, and
// an absent optional equals only an absent one.
//
// JSON: "collection", "session" and "history" (scope key -> history, {} when
// there are none) always written and required; "sync", "presentation",
// "activity" and "activitySync" written only when present and read as
// absent when missing or null. Unknown keys are ignored. Reading does not
// check the collection's version; the storage layer does.

#include "core/activity/ActivityLedger.h"
#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/PersistentMap.h"
#include "core/history/History.h"
#include "core/model/AppSession.h"
#include "core/model/Collection.h"
#include "core/storage/LibraryPresentation.h"
#include "core/storage/WritingMedia.h"
#include "core/sync/SyncReplica.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

struct Archive {
  using Histories = PersistentMap<QString, History>;

  Collection collection;
  AppSession session;
  Histories history;
  std::optional<SyncReplica> sync;
  std::optional<LibraryPresentation> presentation;
  std::optional<ActivityLedger> activity;
  std::optional<SyncReplica> activitySync;

  friend bool operator==(const Archive&, const Archive&) = default;
};

// The attachments the archive refers to: the valid media with an asset id of
// the current blocks, of the blocks on both sides of every undo and redo
// entry's block changes, and of every "block:" version held by the library's
// sync replica (a version that does not read as a block is skipped; the
// activity replica is not searched). Each asset id and name pair appears
// once. The order is unspecified. Decodes every block sync version on each
// call, so it belongs off the main thread for large replicas.
std::vector<WritingMedia> referencedWritingMedia(const Archive& archive);

template <>
struct JsonCoding<Archive> {
  static Archive read(const JsonValue& v);
  static void write(JsonWriter& w, const Archive& archive);
};

} // namespace velmora

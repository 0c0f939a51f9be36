#include "Velmora/sync/SyncCaptureCache.h"

#include "core/activity/ActivitySync.h"
#include "core/sync/SyncRegisterJoin.h"

#include <algorithm>

namespace velmora {

namespace {

SyncCaptureError captureError(const SyncError& error) {
  return {error.description()};
}

// A new activity replica in place of one written under another peer id. Its
// counter starts past every count the old one holds for this peer, so the
// ids it makes were never used for other contents.
SyncReplica repeered(const SyncReplica& old, const SyncReplica& library) {
  SyncReplica fresh = SyncReplica::make(library.binding, library.peerID);
  old.records.forEach([&](const QString&, const SyncRegister& syncRegister) {
    fresh.counter = std::max(fresh.counter, combinedCounter(syncRegister, library.peerID));
  });
  return fresh;
}

} // namespace

std::expected<Archive, SyncCaptureError> SyncCaptureCache::prepare(const Archive& archive) {
  Archive prepared = archive;
  if (!prepared.sync) {
    source_.reset();
    baseline_.reset();
    activity_.reset();
    activityBaseline_.reset();
    return prepared;
  }

  SyncReplica& library = *prepared.sync;
  // Incremental only from the library the current baseline was made from.
  const bool baselineKept = source_ && baseline_ && *baseline_ == library.baseline;
  if (auto captured = library.capture(prepared.collection, baselineKept ? &*source_ : nullptr); !captured)
    return std::unexpected(captureError(captured.error()));
  source_ = prepared.collection;
  baseline_ = library.baseline;

  if (auto captured = captureActivity(prepared); !captured) return std::unexpected(captured.error());
  return prepared;
}

std::optional<CapturedActivity> SyncCaptureCache::capturedActivity() const {
  if (!activity_ || !activityBaseline_) return std::nullopt;
  return CapturedActivity{*activity_, *activityBaseline_};
}

std::expected<void, SyncCaptureError> SyncCaptureCache::captureActivity(Archive& archive) {
  if (!archive.activity) return {};
  const SyncReplica& library = *archive.sync;
  bool fresh = !archive.activitySync;
  SyncReplica replica = fresh ? SyncReplica::make(library.binding, library.peerID) : *archive.activitySync;
  if (replica.binding != library.binding)
    return std::unexpected(captureError(SyncDataError::invalidRecord(QStringLiteral("activity-binding"))));
  if (replica.peerID != library.peerID) {
    replica = repeered(replica, library);
    fresh = true;
  }

  const ActivityLedger* previous = !fresh && activity_ ? &*activity_ : nullptr;
  if (auto captured = ActivitySync::capture(*archive.activity, replica, previous); !captured)
    return std::unexpected(captureError(captured.error()));
  activity_ = *archive.activity;
  activityBaseline_ = replica.baseline;
  archive.activitySync = std::move(replica);
  return {};
}

} // namespace velmora

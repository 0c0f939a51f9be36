#pragma once
// The capture before saving: brings the library replica and the activity
// replica up to date with the archive a save is about to write, and keeps
// what it captured so that the next save looks only at what changed since.
// (The daily expiry of the ledger comes first, from ActivityExpiryCapture,
// which wraps this.)
//
// prepare():
// - without a library replica nothing is captured and the cache forgets
//   everything (the library is not synced);
// - the library is captured into its replica, incrementally from the
//   library of the last capture when the replica's baseline is still the one
//   that capture left (a receive or rebuild since makes it capture against
//   the baseline alone, so no change is lost);
// - the activity ledger, when there is one, is captured into the activity
//   replica, incrementally from the ledger of the last capture. A missing
//   activity replica is made bound and peered like the library's and
//   captured whole. One bound elsewhere fails with
//   invalidRecord("activity-binding"). One written under another peer id (a
//   library file or backup from another installation) would reuse version
//   ids with other contents, which every receiver refuses for good: it is
//   replaced by a new one under the library replica's peer id, its counter
//   past every count the old one saw for that peer, captured whole.
// A failure returns no archive; the store keeps its cache (see
// SyncCaptureSeam), so the next save finds the same changes.
//
// A value: each save prepares on a clone (O(1): the cached library, ledger
// and baseline share their storage) on the store's capture queue.

#include "Velmora/store/StoreSeams.h"

#include "core/activity/ActivityLedger.h"
#include "core/model/Collection.h"
#include "core/sync/SyncReplica.h"

#include <memory>
#include <optional>

namespace velmora {

class SyncCaptureCache final : public SyncCaptureSeam {
public:
  std::unique_ptr<SyncCaptureSeam> clone() const override { return std::make_unique<SyncCaptureCache>(*this); }
  std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) override;
  std::optional<CapturedActivity> capturedActivity() const override;

  // What the last capture saw (for tests).
  bool holdsLibrary() const { return source_.has_value(); }
  bool holdsLedger() const { return activity_.has_value(); }

private:
  std::expected<void, SyncCaptureError> captureActivity(Archive& archive);

  std::optional<Collection> source_;
  std::optional<SyncReplica::Texts> baseline_;
  std::optional<ActivityLedger> activity_;
  std::optional<SyncReplica::Texts> activityBaseline_;
};

} // namespace velmora

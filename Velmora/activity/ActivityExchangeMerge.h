#pragma once
// The merge of one history exchange's reply, off the GUI thread: the
// reply's rows (only "activity:" keys and the reset key, each once, each a
// register) are joined into the activity replica after the ledger was
// captured into it, the ledger is rebuilt from the replica, redacted
// against the library's deleted records, expired, and captured again; an
// uploaded key leaves the pending set only when its register is the one
// uploaded. Fails with the first refusal; nothing is returned then.

#include "Velmora/sync/SyncFailure.h"

#include "core/activity/ActivityLedger.h"
#include "core/activity/DayCalendar.h"
#include "core/foundation/Timestamp.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncRow.h"

#include <expected>
#include <optional>
#include <vector>

namespace velmora::ActivityExchange {

struct Merged {
  ActivityLedger ledger;
  SyncReplica replica;
};

struct MergeInput {
  SyncReplica replica;                     // the activity replica now
  std::vector<SyncRow> rows;               // the reply's
  ActivityLedger ledger;                   // the ledger now
  std::optional<SyncReplica> library;      // the library's replica, for deletions
  std::vector<SyncRow> uploaded;           // the batch sent
  std::optional<SyncReplica> uploadedFrom; // the activity replica when the batch was made
  Timestamp now;
  // The ledger `replica`'s baseline was captured from, when known: writing
  // the ledger into the replica then looks only at what changed since.
  std::optional<ActivityLedger> captured = std::nullopt;
};

std::expected<Merged, SyncFailure> merge(const MergeInput& input, const DayCalendar& calendar);

} // namespace velmora::ActivityExchange

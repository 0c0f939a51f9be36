#pragma once
// Whether a value text may stand under a sync key of the library: the last
// gate a received value passes, after the key test and the join. The text
// must be at most 2,000,000 UTF-8 bytes and read as the record its key's kind
// announces, and that record must keep its rules:
//
//   thought    its id matches the key; no block list (order travels apart)
//   block      its id matches the key; indent 0 ... 100; media absent or valid
//   task       its id matches the key
//   placement  a thought id; a valid position (the key is not compared)
//   trash      a bare number
//   workspace  its id matches the key; saved; no cards, exclusions or refusals
//   card       the key is card:<workspace id>:<reference id>; x and y finite
//   excluded, declined  the key ends with :<workspace id>:<reference id>
//   connection the key is connection:<its id>; its two ends differ
//
// Any other kind is refused, the activity kinds included: the activity
// replica receives with a check of its own (ActivitySync::validate), passed
// to SyncReplica::receive, so the sync model never reads activity records.
// Every refusal is invalidRecord with the key, whatever the cause: the error
// names the key, never the rule.
//
// The size is judged before anything is decoded, and a text whose UTF-16
// length already rules it out is not even converted.

#include "core/sync/SyncDataError.h"
#include "core/sync/SyncError.h"

#include <QStringView>

#include <cstdint>
#include <expected>

namespace velmora::SyncProjection {

// The deepest outline indent a block value may carry.
inline constexpr std::int64_t kMaxSyncIndent = 100;

std::expected<void, SyncDataError> validate(QStringView key, QStringView value);

// Whether the text is at most kMaxSyncValueBytes in UTF-8.
bool fitsSyncValueSize(QStringView value);

} // namespace velmora::SyncProjection

namespace velmora {

// A check a received value passes before a replica takes it in, other than
// the library's own (SyncProjection::validate): the activity ledger's, which
// passes on the reader's error for a value that does not read.
using SyncValueCheck = std::expected<void, SyncError> (*)(QStringView key, QStringView value);

} // namespace velmora

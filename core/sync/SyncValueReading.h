#pragma once
// The value check's reading of a value text (see SyncValueCheck.h), keeping
// the record it read: the rebuild of the library reads every value it
// checks, so it takes the record from here instead of parsing the text again.

#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/Connection.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"
#include "core/sync/SyncValueRecords.h"

#include <QStringView>

#include <optional>
#include <variant>

namespace velmora::SyncProjection {

// The record of an accepted value, by the kind of its key: a Thought, a
// Block, a SyncTask, a SyncPlacement, a trash date, a Workspace, a SyncCard,
// a SyncMembership (excluded and declined alike: the key tells which) or a
// Connection.
using SyncValueRecord =
    std::variant<Thought, Block, SyncTask, SyncPlacement, Timestamp, Workspace, SyncCard, SyncMembership, Connection>;

// The record when the check accepts the value under the key; none when it
// refuses it (for whatever reason).
std::optional<SyncValueRecord> readCheckedValue(QStringView key, QStringView value);

} // namespace velmora::SyncProjection

#pragma once
// The operations on versions and registers: validity, domination, the join
// of two registers, the conflict test, the combined clock and the preferred
// version. Pure functions of their arguments; no input is ever changed.
//
// Join: the versions of both registers, in order, must each be valid (a
// non-empty id, 1 to 128 clock entries, every counter in 1 ... 2^53 - 2), and
// a repeated id must repeat the same version; otherwise the join fails with
// invalidVersion or inconsistentVersion, whichever the first failing version
// meets. Two distinct versions with equal clocks are inconsistent too. What
// remains are the versions no other version dominates, sorted by id in the
// application's text order ("p:10" before "p:9").

#include "core/sync/SyncDataError.h"
#include "core/sync/SyncVersion.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

namespace velmora {

// The largest counter a clock may hold: 2^53 - 2, so every counter and its
// successor stay exact in a double.
inline constexpr std::int64_t kMaxSyncCounter = 9'007'199'254'740'990;
inline constexpr std::size_t kMaxSyncClockEntries = 128;
// The most versions a register anyone can still write over holds. Every
// version carries its writer's peer in its clock, and a writer's next
// version of a key supersedes its own earlier one, so a register holds at
// most one version per writer; every write's clock takes the peers of the
// versions it supersedes, and a clock holds at most kMaxSyncClockEntries,
// so a register with versions of more writers could never be written again.
inline constexpr std::size_t kMaxSyncRegisterVersions = kMaxSyncClockEntries;

bool isValidSyncVersion(const SyncVersion& version);

// True when every counter of b is at most a's for the same peer (absent
// peers count as 0) and at least one of a's is greater. Equal clocks
// dominate neither way.
bool dominates(const SyncVersion& a, const SyncVersion& b);

std::expected<SyncRegister, SyncDataError> joined(const SyncRegister& left, const SyncRegister& right);

// More than one distinct value among the versions; a deletion counts as a
// value of its own.
bool hasConflict(const SyncRegister& syncRegister);

// The peer-wise maximum of all clocks (empty for an empty register).
SyncClock combinedClock(const SyncRegister& syncRegister);

// The combined clock's entry for one peer (0 when no clock names it).
std::int64_t combinedCounter(const SyncRegister& syncRegister, const QString& peer);

// The version with `id` when the register holds it; else the last version
// with a value; else the last version; else none.
std::optional<SyncVersion> preferred(const SyncRegister& syncRegister, const std::optional<QString>& id);
// The same without a copy: points into the register (null: none). `id` may
// be null.
const SyncVersion* preferredVersion(const SyncRegister& syncRegister, const QString* id);

} // namespace velmora

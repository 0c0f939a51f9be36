#pragma once
// The check every received value of the activity replica passes (the check
// its receive is given). The reset key must hold a readable reset record;
// any other key must hold a readable event stored under "activity:" and its
// own id, whose title, task title and workspace title have at most 320
// characters (grapheme clusters), whose time is finite and whose member
// list has at most 10,000 entries. So a key of the library's kinds is
// refused too: no event id makes it.
//
// Values over 2,000,000 UTF-8 bytes are refused before they are read. A
// value that does not read as its record fails with the reader's own error;
// a readable one that breaks a rule, and an oversized one, is invalidRecord
// with the key. Either way the received batch is refused as a whole.

#include "core/sync/SyncError.h"

#include <QStringView>

#include <cstddef>
#include <expected>

namespace velmora::ActivitySync {

inline constexpr std::size_t kMaxMembers = 10'000;

std::expected<void, SyncError> validate(QStringView key, QStringView value);

} // namespace velmora::ActivitySync

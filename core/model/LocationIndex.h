#pragma once
// Keeping and reading the library's location index. An entry is written when
// its block joins a thought's list (or leaves it for the trash), not when
// blocks before it come or go: one Return near the top of a long thought then
// writes one entry instead of one per block below it. A listed block's entry
// names its thought, and its index is where the block stood when written, the
// place to start looking for it.

#include "core/model/Collection.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// Where `ids` holds `id`, looked for outward from `hint`, so an entry that
// drifted by a few places costs a few comparisons; none when it isn't there.
std::optional<std::size_t> positionNear(const std::vector<QString>& ids, const QString& id, std::int64_t hint);

// Gives every block the thought lists an entry naming the thought; entries
// already naming it are left as they are.
void recordListLocations(Collection& library, const Thought& thought);

// Whether every block the thought lists has an entry naming it.
bool listLocationsRecorded(const Collection& library, const Thought& thought);

} // namespace velmora

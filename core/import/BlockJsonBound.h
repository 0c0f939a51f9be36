#pragma once
// An upper bound of the size of a block's JSON encoding, cheap to compute:
// page conversion must refuse blocks whose JSON reaches a limit, and encoding
// every block of an export only to measure it costs more than the rest of
// the check. Every UTF-16 unit of a string is counted as six bytes (the
// longest escape, "\u001f"), every mark, cell and record with room to spare
// for its keys and numbers. Nothing when the block carries a part the bound
// does not cover (a task, a table presentation, a link chip, a non-finite
// date): the caller encodes such a block to know.

#include "core/model/Block.h"

#include <cstdint>
#include <optional>

namespace velmora {

std::optional<std::int64_t> blockJsonBound(const Block& block);

} // namespace velmora

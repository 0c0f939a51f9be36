#pragma once
// Fresh chip identities for a copied block (pasted or duplicated), so a copy
// never shares a reminder notification with its source. A task that followed
// one of the block's own chips follows that chip's copy; one that followed a
// chip elsewhere follows none. The task's own reminder gets a fresh id too.
// Of chips sharing one old id, the last (cells counting after the text)
// decides what a following task follows.

#include "core/model/Block.h"

namespace velmora {

void renewDateIdentities(Block& block);

} // namespace velmora

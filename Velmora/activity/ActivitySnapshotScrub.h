#pragma once
// Takes writing deleted for good out of a history snapshot: a group whose
// thought, task or workspace is gone stays in its place as "Unavailable
// item" with no events, context or summary; a group that stays loses the
// events of task blocks that are gone, and events naming a workspace that is
// gone lose it (and the group its context). The groups get a new version.

#include "Velmora/store/NavigationSnapshots.h"

namespace velmora {

struct Collection;

void scrubActivitySnapshot(ActivitySnapshot& snapshot, const Collection& library);

} // namespace velmora

#pragma once
// Whether an archive is the untouched library a new installation starts
// with: no undo history, one thought with an empty title outside the Trash,
// one empty paragraph (no marks, no indent, no cells), and no connections,
// workspaces or trashed blocks. Connecting such a library to an account
// drops it, so the account's own writing is not joined by an empty thought.

#include "core/storage/Archive.h"

namespace velmora {

bool isStarterLibrary(const Archive& archive);

} // namespace velmora

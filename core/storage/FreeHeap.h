#pragma once
// The allocator's policy for a large library: free memory handed back to
// the system, and large blocks kept apart so they go back by themselves.
//
// A library read makes its row batches, parsed documents and identifier pool
// on several threads, each in its own allocator arena, and frees them when it
// ends; the allocator would keep those pages unless asked, and the open
// library's resident memory would be more than it holds.

namespace velmora {

void returnFreeHeap();

// From now on blocks of 1 MiB and more are mapped apart and go back to the
// system when freed, and an arena's free top is handed back past 2 MiB.
// Left to itself the allocator raises that threshold (to 32 MiB) after the
// first large block is freed, and the arenas then keep the tables the read
// and the passes after it (the references settled, the reminders) build and
// drop: about 60 MB at a million blocks, still held after the read's own
// free memory is handed back. Set as the program starts.
void mapLargeBlocksApart();

// From now on blocks up to 32 MiB come from the arenas again, and an arena
// keeps up to 64 MiB free at its top. Once the opening's passes are over and
// their memory handed back, a block mapped apart or a top handed back costs
// more than it saves: every search of a common word makes and drops lists of
// a few megabytes (tens at a million blocks), and each fresh page is a fault
// when first touched and each unmapping a flush of every core's address
// cache.
void keepLargeBlocksInTheHeap();

} // namespace velmora

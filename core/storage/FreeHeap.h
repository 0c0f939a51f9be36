#pragma once
// Hands the allocator's free memory back to the system.
//
// A library read makes its row batches, parsed documents and identifier pool
// on several threads, each in its own allocator arena, and frees them when it
// ends; the allocator would keep those pages unless asked, and the open
// library's resident memory would be more than it holds.

namespace velmora {

void returnFreeHeap();

} // namespace velmora

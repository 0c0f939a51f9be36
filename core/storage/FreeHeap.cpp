#include "core/storage/FreeHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora {

void returnFreeHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

void mapLargeBlocksApart() {
#if defined(__GLIBC__)
  constexpr int kLargeBlock = 1 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  ::mallopt(M_TRIM_THRESHOLD, 2 * kLargeBlock);
#endif
}

void keepLargeBlocksInTheHeap() {
#if defined(__GLIBC__)
  constexpr int kLargestHeapBlock = 32 << 20;
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  // A freed list at an arena's top stays for the next one: handed back, the
  // next search's lists would fault their pages in again one by one.
  ::mallopt(M_TRIM_THRESHOLD, 2 * kLargestHeapBlock);
#endif
}

} // namespace velmora

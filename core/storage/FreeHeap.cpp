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

} // namespace velmora

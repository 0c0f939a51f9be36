#include "core/storage/FreeHeap.h"

#include <gtest/gtest.h>

// (The sanitizers bring allocators of their own.)
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>

#include <cstdlib>

namespace velmora {
namespace {

// Whether a fresh block of `bytes` was mapped apart from the heap.
bool mappedApart(std::size_t bytes) {
  const std::size_t before = ::mallinfo2().hblks;
  // Written to, so that the compiler keeps the allocation.
  auto* volatile block = static_cast<char*>(std::malloc(bytes));
  block[0] = 1;
  const bool mapped = ::mallinfo2().hblks > before;
  std::free(block);
  return mapped;
}

// The policy is the process's: the opening's read maps its large blocks
// apart so they go back as they are freed; after it, lists of a few
// megabytes (a common word's search rows) come from the heap again.
TEST(FreeHeapTest, LargeBlocksAreMappedApartOnlyUntilTheHeapKeepsThem) {
  constexpr std::size_t kFewMegabytes = 3u << 20;
  mapLargeBlocksApart();
  EXPECT_TRUE(mappedApart(kFewMegabytes));
  keepLargeBlocksInTheHeap();
  EXPECT_FALSE(mappedApart(kFewMegabytes));
  EXPECT_TRUE(mappedApart(64u << 20)) << "the largest still go back by themselves";
}

// The free bytes kept at the heap's top once a block of `bytes`, its pages
// touched, is freed there.
std::size_t keptAtTheTopAfterFreeing(std::size_t bytes) {
  auto* volatile block = static_cast<char*>(std::malloc(bytes));
  for (std::size_t at = 0; at < bytes; at += 4096) block[at] = 1;
  std::free(block);
  return ::mallinfo2().keepcost;
}

// Once the opening is over, a search's freed lists (tens of megabytes at a
// million blocks) stay in the heap for the next search's, which would
// otherwise fault every page in again.
TEST(FreeHeapTest, AFreedListStaysInTheHeapOnceTheOpeningIsOver) {
  constexpr std::size_t kList = 24u << 20;
  mapLargeBlocksApart();
  keepLargeBlocksInTheHeap();
  EXPECT_GE(keptAtTheTopAfterFreeing(kList), kList);
}

} // namespace
} // namespace velmora
#endif

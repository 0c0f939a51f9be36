#include "core/storage/HeapWarmup.h"

#include "core/storage/TaskQueue.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <latch>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// Below this share a worker faults its pages in as it goes.
constexpr std::size_t kLeastShare = 4u << 20;

#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
constexpr bool kCanWarm = true;

// Pieces stay below the allocator's smallest threshold for mapping an
// allocation on its own, so each comes from the thread's arena.
constexpr std::size_t kPiece = 96u * 1024;
// Larger than the cached sizes, so that freeing it merges it with its free
// neighbours.
constexpr std::size_t kFence = 4096;
constexpr std::uintptr_t kPage = 4096;

// Populates the whole pages of [begin, end).
void populate(std::uintptr_t begin, std::uintptr_t end) {
  begin = (begin + kPage - 1) & ~(kPage - 1);
  end &= ~(kPage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Grows the calling thread's arena by about `bytes`, populated, and frees
// it again behind a fence that is returned.
void* warmThisThread(std::size_t bytes) {
  std::vector<void*> pieces;
  pieces.reserve(bytes / kPiece + 1);
  std::uintptr_t runBegin = 0, runEnd = 0;
  for (std::size_t made = 0; made < bytes; made += kPiece) {
    void* piece = std::malloc(kPiece);
    if (!piece) break;
    pieces.push_back(piece);
    const auto at = reinterpret_cast<std::uintptr_t>(piece);
    // Pieces from a growing arena follow one another, a chunk header apart.
    if (runEnd && at >= runEnd && at - runEnd <= 64) {
      runEnd = at + kPiece;
      continue;
    }
    populate(runBegin, runEnd);
    runBegin = at;
    runEnd = at + kPiece;
  }
  populate(runBegin, runEnd);
  void* fence = pieces.empty() ? nullptr : std::malloc(kFence);
  for (void* piece : pieces) std::free(piece);
  return fence;
}

std::size_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? std::size_t(pages) * std::size_t(size) : 0;
}

void returnFreeMemory() { ::malloc_trim(0); }
#else
constexpr bool kCanWarm = false;
void* warmThisThread(std::size_t) { return nullptr; }
std::size_t physicalMemory() { return 0; }
void returnFreeMemory() {}
#endif

} // namespace

std::size_t expectedReadHeap(const QString& path) {
  return std::size_t(std::max<qint64>(0, QFileInfo(path).size())) * 2;
}

std::size_t HeapWarmup::shareOf(std::size_t expectedBytes, int workers, std::size_t physicalBytes) {
  if (workers < 1) return 0;
  const std::size_t share = std::min(expectedBytes, physicalBytes / 4) / std::size_t(workers);
  return share < kLeastShare ? 0 : share;
}

HeapWarmup::HeapWarmup(TaskQueue& workers, std::size_t expectedBytes) {
  if (!kCanWarm || workers.isCurrent()) return;
  const int count = workers.threadCount();
  const std::size_t share = shareOf(expectedBytes, count, physicalMemory());
  if (share == 0) return;
  // Every worker takes exactly one part: each waits until all have begun.
  auto begun = std::make_shared<std::latch>(count);
  for (int i = 0; i < count; ++i) {
    auto part = std::make_shared<std::packaged_task<void*()>>([begun, share] {
      begun->arrive_and_wait();
      return warmThisThread(share);
    });
    fences_.push_back(part->get_future());
    workers.post([part] { (*part)(); });
  }
}

HeapWarmup::~HeapWarmup() {
  std::vector<void*> fences;
  for (std::future<void*>& fence : fences_) fences.push_back(fence.get());
  // What the read left free goes back first, in every arena, the warmed
  // memory it did not use included; that runs even when nothing was warmed,
  // since the read's own leftovers count too. With the fences still held,
  // the unused warmed memory is a free chunk the trim reaches: merged into an
  // arena's top it would stay, whenever the allocator's threshold for
  // shrinking a top is above its size.
  returnFreeMemory();
  for (void* fence : fences) std::free(fence);
}

} // namespace velmora

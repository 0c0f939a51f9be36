#pragma once
// Touches ahead, in bulk, the heap a library read is about to fill.
//
// Reading a library decodes its rows on a few worker threads, and nearly all
// of the read library's memory is made there, in each thread's own allocator
// arena: at a hundred thousand blocks that is about a hundred megabytes, each
// page of it first touched, and so faulted in, one at a time. A fault is a
// trip into the kernel per page; on virtual machines it can cost several
// microseconds, and the faults then take a quarter of the program's start.
// Populating the same pages with one call per run of them is far cheaper.
//
// The constructor has each worker grow its arena by its share of
// `expectedBytes` with the pages populated, and leaves that memory free for
// the worker's next allocations; one small allocation after it, kept until
// the destructor, stops the allocator from handing the free memory straight
// back. The destructor waits for the workers' part, lets those allocations go
// and returns to the system whatever the read did not use.
//
// Warming does nothing for small reads, off glibc, or when made from one of
// the workers' own threads.

#include <QString>

#include <cstddef>
#include <future>
#include <vector>

namespace velmora {

class TaskQueue;

class HeapWarmup {
public:
  HeapWarmup(TaskQueue& workers, std::size_t expectedBytes);
  ~HeapWarmup();
  HeapWarmup(const HeapWarmup&) = delete;
  HeapWarmup& operator=(const HeapWarmup&) = delete;

  // How many bytes each worker populates for a read expected to make
  // `expectedBytes` on `workers` threads of a machine with `physicalBytes`
  // of memory: the even share, bounded by a quarter of the memory in all, and
  // none below the size where warming pays.
  static std::size_t shareOf(std::size_t expectedBytes, int workers, std::size_t physicalBytes);

private:
  // Each worker's kept allocation, or null where it warmed nothing.
  std::vector<std::future<void*>> fences_;
};

// The heap a read of the library file at `path` makes while decoding: its
// records held in memory take somewhat under twice their stored bytes.
std::size_t expectedReadHeap(const QString& path);

} // namespace velmora

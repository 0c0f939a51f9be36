#pragma once
// The memory of one gumbo parse. gumbo allocates and frees a great many small
// pieces (tokens, string buffers, vectors); through the process's allocator
// that churn fragments the heap of a long import and costs more than the
// parsing itself. Here small pieces are carved from 64 KiB blocks and kept on
// free lists by size, so a freed piece is reused within the parse; larger
// pieces go to the allocator and back. Everything goes at once with the
// object, so the tree is never freed node by node.
//
// Plug it into GumboOptions: allocator = allocate, deallocator = release,
// userdata = the object, which must outlive the tree. Single-threaded, like
// the parse it serves.

#include <cstddef>
#include <vector>

namespace velmora {

class HtmlParseMemory {
public:
  HtmlParseMemory() = default;
  HtmlParseMemory(const HtmlParseMemory&) = delete;
  HtmlParseMemory& operator=(const HtmlParseMemory&) = delete;
  ~HtmlParseMemory();

  static void* allocate(void* memory, std::size_t size);
  static void release(void* memory, void* piece);

private:
  struct Large;
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kClasses = 64; // pieces up to 1 KiB
  static constexpr std::size_t kBlock = 64 * 1024;

  void* take(std::size_t size);
  void give(void* piece);

  std::vector<void*> blocks_;
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
  void* free_[kClasses] = {};
  Large* large_ = nullptr;
};

} // namespace velmora

#include "core/interchange/HtmlParseMemory.h"

#include <cstddef>
#include <cstdlib>

namespace velmora {

// Every piece is preceded by a 16-byte header: its size class, or
// kClasses for a large piece, whose header continues with the links of the
// list of live large pieces.
namespace html_parse_memory {
struct Header {
  std::size_t sizeClass;
  std::size_t unused;
};
static_assert(sizeof(Header) == 16);
} // namespace html_parse_memory
using html_parse_memory::Header;

struct HtmlParseMemory::Large {
  Large* previous;
  Large* next;
  Header header;
};

HtmlParseMemory::~HtmlParseMemory() {
  for (Large* piece = large_; piece != nullptr;) {
    Large* next = piece->next;
    std::free(piece);
    piece = next;
  }
  for (void* block : blocks_) std::free(block);
}

void* HtmlParseMemory::allocate(void* memory, std::size_t size) {
  return static_cast<HtmlParseMemory*>(memory)->take(size);
}

void HtmlParseMemory::release(void* memory, void* piece) {
  if (piece != nullptr) static_cast<HtmlParseMemory*>(memory)->give(piece);
}

namespace {

// Under AddressSanitizer every piece is its own allocation, so that the
// sanitizer sees the parser's reads and writes past a piece.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kEachPieceAlone = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kEachPieceAlone = true;
#else
constexpr bool kEachPieceAlone = false;
#endif
#else
constexpr bool kEachPieceAlone = false;
#endif

} // namespace

void* HtmlParseMemory::take(std::size_t size) {
  const std::size_t granules = (size + kGranule - 1) / kGranule;
  if (kEachPieceAlone || granules == 0 || granules > kClasses) {
    auto* piece = static_cast<Large*>(std::malloc(sizeof(Large) + size));
    if (piece == nullptr) return nullptr;
    piece->previous = nullptr;
    piece->next = large_;
    if (large_ != nullptr) large_->previous = piece;
    large_ = piece;
    piece->header.sizeClass = kClasses;
    return piece + 1;
  }
  const std::size_t sizeClass = granules - 1;
  if (void* reused = free_[sizeClass]) {
    free_[sizeClass] = *static_cast<void**>(reused);
    return reused;
  }
  const std::size_t bytes = sizeof(Header) + granules * kGranule;
  if (bytes > left_) {
    cursor_ = static_cast<char*>(std::malloc(kBlock));
    if (cursor_ == nullptr) {
      left_ = 0;
      return nullptr;
    }
    blocks_.push_back(cursor_);
    left_ = kBlock;
  }
  auto* header = reinterpret_cast<Header*>(cursor_);
  header->sizeClass = sizeClass;
  cursor_ += bytes;
  left_ -= bytes;
  return header + 1;
}

void HtmlParseMemory::give(void* piece) {
  Header* header = static_cast<Header*>(piece) - 1;
  if (header->sizeClass == kClasses) {
    Large* large = reinterpret_cast<Large*>(reinterpret_cast<char*>(header) - offsetof(Large, header));
    (large->previous != nullptr ? large->previous->next : large_) = large->next;
    if (large->next != nullptr) large->next->previous = large->previous;
    std::free(large);
    return;
  }
  *static_cast<void**>(piece) = free_[header->sizeClass];
  free_[header->sizeClass] = piece;
}

} // namespace velmora

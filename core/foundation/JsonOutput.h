#pragma once
// The bytes a JsonWriter produces. Writers reserve room and write through a
// raw pointer; the buffer is a QByteArray that grows in place (realloc, which
// moves large blocks by remapping pages rather than copying them), so a large
// document is handed over without a copy. A small one is copied out and the
// buffer kept, for writers that encode many small records one after another.

#include <QByteArray>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace velmora {

class JsonOutput {
public:
  std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  const char* data() const { return begin_; }
  char* data() { return begin_; }
  std::string_view view(std::size_t at, std::size_t length) const { return {begin_ + at, length}; }

  // Room for `count` more bytes: write them from the returned pointer, then
  // commit() where the writing stopped.
  char* reserve(std::size_t count) {
    if (static_cast<std::size_t>(limit_ - end_) < count) grow(count);
    return end_;
  }
  void commit(char* end) { end_ = end; }

  void put(char c) {
    reserve(1);
    *end_++ = c;
  }
  void append(const char* bytes, std::size_t count) {
    std::memcpy(reserve(count), bytes, count);
    end_ += count;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }

  // Forgets the first `count` bytes (sent elsewhere); the rest moves to the front.
  void dropFront(std::size_t count) {
    std::memmove(begin_, begin_ + count, size() - count);
    end_ -= count;
  }

  // Everything written; the output is empty afterwards.
  QByteArray take();

private:
  void grow(std::size_t count);

  QByteArray bytes_; // its size is the capacity; [begin_, end_) is written
  char* begin_ = nullptr;
  char* end_ = nullptr;
  char* limit_ = nullptr;
};

} // namespace velmora

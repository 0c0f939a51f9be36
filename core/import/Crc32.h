#pragma once
// CRC-32 as ZIP stores it (the reflected polynomial 0xEDB88320, initial and
// final value 0xFFFFFFFF), over a stream of chunks. Eight bytes at a time
// through eight tables, so checking an entry costs little next to inflating
// it.
//
//   Crc32 crc;
//   crc.add(chunk); ...
//   std::uint32_t value = crc.value();

#include <QByteArrayView>

#include <cstdint>

namespace velmora {

class Crc32 {
public:
  void add(QByteArrayView bytes);
  std::uint32_t value() const { return ~state_; }

  static std::uint32_t of(QByteArrayView bytes) {
    Crc32 crc;
    crc.add(bytes);
    return crc.value();
  }

private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

} // namespace velmora

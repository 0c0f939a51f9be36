/*
 * Folds bytes into a running CRC register, eight per step and the last few singly, through tables
 * computed at compile time. The register stays uninverted between calls, so the result does not
 * depend on where the input is cut into chunks.
 */
#include "core/import/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace velmora {

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables() {
  Tables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][i] = c;
  }
  // Table t holds the effect of a byte followed by t zero bytes, one more byte step than the table
  // before.
  for (std::size_t t = 1; t < 8; ++t)
    for (std::size_t i = 0; i < 256; ++i) tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFFu];
  return tables;
}

constexpr Tables kTables = makeTables();

} // namespace

void Crc32::add(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = static_cast<std::size_t>(bytes.size());
  std::uint32_t c = state_;
  while (n >= 8) {
    // Little-endian loads: the tables are built for the reflected order.
    std::uint32_t low;
    std::uint32_t high;
    // memcpy, because p need not be aligned.
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + 4, 4);
    if constexpr (std::endian::native == std::endian::big) {
      low = __builtin_bswap32(low);
      high = __builtin_bswap32(high);
    }
    // The old register overlaps the first four bytes only.
    low ^= c;
    c = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^ kTables[5][(low >> 16) & 0xFFu] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^ kTables[2][(high >> 8) & 0xFFu] ^
        kTables[1][(high >> 16) & 0xFFu] ^ kTables[0][high >> 24];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kTables[0][(c ^ *p++) & 0xFFu] ^ (c >> 8);
  state_ = c;
}

} // namespace velmora

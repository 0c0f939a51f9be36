#pragma once
// Fixed 64-bit hashes for PersistentMap keys. Unlike qHash they take no seed,
// so a key hashes to the same value in every process and run, and a map's
// iteration order depends only on its set of keys. Good spread, not meant to
// resist keys chosen by an attacker.
//
// Provided for QString (over its UTF-16 units), std::string (over its bytes)
// and every integral type. Another key type gets a specialisation with
// `std::uint64_t operator()(const K&) const noexcept`.

#include <QString>

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace velmora {

template <class K>
struct PersistentHash;

namespace hashing {

inline constexpr std::uint64_t kSeed = 0x243F6A8885A308D3ull; // fixed on purpose
inline constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// Every input bit reaches every output bit (MurmurHash3's finaliser); the trie
// consumes hashes five bits at a time from the low end, so all bits must count.
constexpr std::uint64_t finish(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB93FE53E4CA9ull;
  h ^= h >> 33;
  return h;
}

// Folds one 64-bit word in; a bijection of h for each word.
constexpr std::uint64_t step(std::uint64_t h, std::uint64_t word) noexcept {
  h = (h ^ word) * kMultiplier;
  return h ^ (h >> 29);
}

// Units are combined explicitly (not loaded as raw memory) so the result does
// not depend on the machine's byte order. Length goes in first, which makes the
// zero padding of the last word unambiguous.
template <class Unit>
constexpr std::uint64_t units(const Unit* data, std::size_t count) noexcept {
  constexpr std::size_t kBits = sizeof(Unit) * 8;
  constexpr std::size_t kPerWord = 64 / kBits;
  constexpr std::uint64_t kMask = (kBits == 64) ? ~0ull : ((1ull << kBits) - 1);
  std::uint64_t h = step(kSeed, count);
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little && std::is_unsigned_v<Unit>) {
    // On a little-endian machine a whole word of units loaded at once is the
    // same word the loop below assembles; one load instead of several.
    if (!std::is_constant_evaluated()) {
      for (; i + kPerWord <= count; i += kPerWord) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        h = step(h, word);
      }
    }
  }
  for (; i + kPerWord <= count; i += kPerWord) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < kPerWord; ++j) word |= (std::uint64_t(data[i + j]) & kMask) << (j * kBits);
    h = step(h, word);
  }
  if (i < count) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; i + j < count; ++j) word |= (std::uint64_t(data[i + j]) & kMask) << (j * kBits);
    h = step(h, word);
  }
  return finish(h);
}

} // namespace hashing

template <>
struct PersistentHash<QString> {
  std::uint64_t operator()(const QString& key) const noexcept {
    // constData() is inline; utf16() is a library call.
    return hashing::units(reinterpret_cast<const char16_t*>(key.constData()), std::size_t(key.size()));
  }
};

template <>
struct PersistentHash<std::string> {
  std::uint64_t operator()(const std::string& key) const noexcept {
    return hashing::units(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  }
};

template <std::integral T>
struct PersistentHash<T> {
  std::uint64_t operator()(T key) const noexcept { return hashing::finish(std::uint64_t(key) ^ hashing::kSeed); }
};

// Key equality for PersistentMap: K's operator==, except that QString ids are
// compared inline (same length, then the same buffer or the same units), since
// QString's operator== goes through an out-of-line general comparison.
template <class K>
struct PersistentKeyEqual {
  bool operator()(const K& a, const K& b) const { return a == b; }
};

template <>
struct PersistentKeyEqual<QString> {
  bool operator()(const QString& a, const QString& b) const noexcept {
    const qsizetype size = a.size();
    if (size != b.size()) return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    return x == y || std::memcmp(x, y, std::size_t(size) * sizeof(QChar)) == 0;
  }
};

} // namespace velmora

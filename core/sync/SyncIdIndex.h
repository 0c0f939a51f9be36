#pragma once
// A scratch table of records filed by id, for joining the records of a
// whole library (the rebuild from sync values). Ids come with their hash,
// worked out where the records were read (on the reading threads), and a
// probe compares that hash before it reads an id: ids scattered over a large
// library are a cache miss each, and a QHash probe reads one per compare.
// Ids must be distinct and outlive the table; it never grows past the
// capacity it was made for.

#include "core/foundation/PersistentHash.h"

#include <QStringView>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

template <class V>
class SyncIdIndex {
public:
  static std::uint64_t hashOf(QStringView id) {
    return hashing::units(reinterpret_cast<const char16_t*>(id.data()), std::size_t(id.size()));
  }

  explicit SyncIdIndex(std::size_t capacity) : slots_(std::bit_ceil(std::max<std::size_t>(16, 2 * capacity))) {}

  // Files a value under an id not filed yet.
  void add(QStringView id, std::uint64_t hash, V value) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = {hash, id, std::move(value), true};
  }

  V* find(QStringView id, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.used) return nullptr;
      if (slot.hash == hash && slot.id == id) return &slot.value;
    }
  }

private:
  struct Slot {
    std::uint64_t hash = 0;
    QStringView id;
    V value{};
    bool used = false;
  };
  std::vector<Slot> slots_; // a power of two, at most half full
};

} // namespace velmora

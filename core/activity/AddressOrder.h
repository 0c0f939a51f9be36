#pragma once
// Reading a year of ledger events is bound by memory, not by work: the
// events lie roughly in the order they were made, but a map walk visits them
// in hash order, all over the heap. Sorting the records by address first
// turns the reads into a sweep the processor can run ahead of.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

// Radix sort by address: the bits a user-space pointer can have (below bit
// 48; the low four are alignment), in four counting passes.
template <class T>
void sortByAddress(std::vector<T*>& records) {
  constexpr int kBits = 11;
  constexpr std::size_t kBuckets = std::size_t{1} << kBits;
  std::vector<T*> other(records.size());
  for (int shift = 4; shift < 48; shift += kBits) {
    std::array<std::size_t, kBuckets> starts{};
    const auto bucket = [&](T* record) { return (reinterpret_cast<std::uintptr_t>(record) >> shift) & (kBuckets - 1); };
    for (T* record : records) ++starts[bucket(record)];
    std::size_t total = 0;
    for (std::size_t& start : starts) total += std::exchange(start, total);
    for (T* record : records) other[starts[bucket(record)]++] = record;
    records.swap(other);
  }
}

} // namespace velmora

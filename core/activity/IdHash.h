#pragma once
// A hash for the ids the ledger's own look-up tables hold (operation ids,
// content ids, event keys): the length and the first and last four UTF-16
// units. Ids are UUIDs or numbered names, which differ there, and the tables
// compare equal hashes whole; hashing a year of ids this way costs a few
// instructions each instead of a pass over every unit.

#include "core/foundation/PersistentHash.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmora {

inline std::uint64_t activityIdHash(const QString& id) {
  const std::size_t size = static_cast<std::size_t>(id.size());
  const char16_t* units = reinterpret_cast<const char16_t*>(id.constData());
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  std::memcpy(&head, units, std::min<std::size_t>(size, 4) * sizeof(char16_t));
  if (size > 4) {
    const std::size_t count = std::min<std::size_t>(size - 4, 4);
    std::memcpy(&tail, units + size - count, count * sizeof(char16_t));
  }
  return hashing::finish(hashing::step(hashing::step(size, head), tail));
}

struct ActivityIdHash {
  std::size_t operator()(const QString& id) const noexcept { return activityIdHash(id); }
};

} // namespace velmora

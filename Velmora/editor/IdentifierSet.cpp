/*
 * An id's hash picks a starting slot, and the search walks on from there, wrapping at the end,
 * until it meets the id or a free slot. The table stays at most half full, so that walk ends, and
 * its size is a power of two, so a mask can stand in for a modulo.
 */
#include "Velmora/editor/IdentifierSet.h"

#include <algorithm>
#include <cstring>

namespace velmora {

IdentifierSet::IdentifierSet(std::size_t expected) {
  std::size_t capacity = 16;
  while (capacity < expected * 2) capacity *= 2;
  slots_.resize(capacity);
}

std::uint64_t IdentifierSet::hashOf(const QString& id) {
  std::uint64_t head = 0, tail = 0;
  const auto size = static_cast<std::size_t>(id.size());
  const std::size_t taken = std::min<std::size_t>(size, 4);
  // Up to four units, head and tail hold the same units; an empty id leaves both zero.
  if (taken > 0) {
    std::memcpy(&head, id.constData(), taken * sizeof(char16_t));
    std::memcpy(&tail, id.constData() + (size - taken), taken * sizeof(char16_t));
  }
  std::uint64_t hash = (head ^ (size * 0x9E3779B97F4A7C15ULL)) * 0xFF51AFD7ED558CCDULL;
  hash = (hash ^ tail ^ (hash >> 32)) * 0xC4CEB9FE1A85EC53ULL;
  return hash ^ (hash >> 29);
}

std::size_t IdentifierSet::slotOf(const QString& id, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.used || (slot.hash == hash && slot.id == id)) return at;
  }
}

bool IdentifierSet::contains(const QString& id) const {
  return slots_[slotOf(id, hashOf(id))].used;
}

bool IdentifierSet::insert(const QString& id) {
  // Growing comes before the lookup, since it would invalidate the slot reference. With 16 slots
  // the ninth id triggers it: 9 * 2 exceeds 16.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint64_t hash = hashOf(id);
  Slot& slot = slots_[slotOf(id, hash)];
  if (slot.used) return false;
  slot = {hash, id, true};
  ++count_;
  return true;
}

void IdentifierSet::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  for (Slot& slot : old) {
    if (!slot.used) continue;
    // The mask has doubled, so each id needs a new place; its stored hash is reused.
    slots_[slotOf(slot.id, slot.hash)] = std::move(slot);
  }
}

} // namespace velmora

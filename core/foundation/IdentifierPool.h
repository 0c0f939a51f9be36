#pragma once
// IdentifierPool: while a library is read, every identifier text it meets
// becomes one shared QString, so a block's id, its map key, its location
// entry and its place in its thought's list hold one copy of the text instead
// of four. Safe to use from several threads at once (the decoding workers);
// dropped once the read is done, the strings themselves living on in the
// records that share them.

#include "core/foundation/PersistentHash.h"

#include <QString>

#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velmora {

class IdentifierPool {
public:
  // Makes `id` share the pool's copy of its text, adding it when new.
  void share(QString& id) {
    const std::uint64_t hash = PersistentHash<QString>{}(id);
    // The top bits choose the shard; the table of a shard probes by the low ones.
    shards_[std::size_t(hash >> 58) % kShards].share(hash, id);
  }

  // The number of distinct texts held.
  std::size_t size() const {
    std::size_t total = 0;
    for (const Shard& shard : shards_) {
      std::lock_guard lock(shard.mutex);
      total += shard.count;
    }
    return total;
  }

private:
  // An open-addressing table keeping each text's hash beside it, so a probe
  // compares texts only when the hashes match.
  struct Shard {
    struct Slot {
      std::uint64_t hash = 0;
      QString text; // null: the slot is free
    };
    mutable std::mutex mutex;
    std::vector<Slot> slots;
    std::size_t count = 0;

    void share(std::uint64_t hash, QString& id) {
      std::lock_guard lock(mutex);
      if ((count + 1) * 4 > slots.size() * 3) grow();
      const std::size_t mask = slots.size() - 1;
      for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.text.isNull()) {
          slot.hash = hash;
          slot.text = id;
          ++count;
          return;
        }
        if (slot.hash == hash && slot.text == id) {
          id = slot.text;
          return;
        }
      }
    }

    void grow() {
      std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(std::max<std::size_t>(64, slots.size() * 2)));
      const std::size_t mask = slots.size() - 1;
      for (Slot& from : old) {
        if (from.text.isNull()) continue;
        std::size_t i = std::size_t(from.hash) & mask;
        while (!slots[i].text.isNull()) i = (i + 1) & mask;
        slots[i] = std::move(from);
      }
    }
  };
  static constexpr std::size_t kShards = 64;
  std::array<Shard, kShards> shards_;
};

} // namespace velmora

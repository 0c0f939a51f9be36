#pragma once
// IdentifierPool: while a library is read, every identifier text it meets
// becomes one shared QString, so a block's id, its map key, its location
// entry and its place in its thought's list hold one copy of the text instead
// of four. The few texts that many records repeat word for word (a media
// type, a code block's language) are pooled the same way. Safe to use from
// several threads at once (the decoding workers); dropped once the read is
// done, the strings themselves living on in the records that share them.
//
// The cost of sharing is the memory it touches: a table slot and the pooled
// text, both far apart in a large library. shareAll() takes a batch's ids at
// once, one lock per shard, and fetches slots and texts a few ids ahead of
// their probe, so those misses overlap instead of following one another.
//
// An id may also come as the bytes of its text, not yet a string: it gets
// the pool's string, and a string is made only for a text the pool has not
// met, so the copies a read meets again cost no allocation at all.

#include "core/foundation/PersistentHash.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace velmora {

class IdentifierPool {
public:
  // Makes `id` share the pool's copy of its text, adding it when new.
  // A null string stays null (a free slot is a null text).
  void share(QString& id) {
    if (id.isNull()) return;
    const std::uint64_t hash = PersistentHash<QString>{}(id);
    shards_[shardOf(hash)].share(hash, id);
  }

  // An id given as its text's UTF-8 bytes and the string that is to hold it.
  struct FromBytes {
    QString* into;
    std::string_view utf8;
  };

  // share() for each of `ids`, and for each of `fromBytes` the pool's string
  // for its text (made from the bytes when the pool has none), with the same
  // result as making each string and sharing it; an id may come more than
  // once, in either list. The bytes need to live only for the call.
  void shareAll(std::span<QString* const> ids, std::span<const FromBytes> fromBytes = {}) {
    std::vector<Item> items;
    items.reserve(ids.size() + fromBytes.size());
    std::array<std::size_t, kShards + 1> starts{};
    auto add = [&](const Item& item) {
      items.push_back(item);
      ++starts[shardOf(item.hash) + 1];
    };
    for (QString* id : ids) {
      if (id->isNull()) continue;
      add({PersistentHash<QString>{}(*id), id, nullptr, 0});
    }
    for (const FromBytes& given : fromBytes) {
      // A text the hash can't be taken from as it stands (not ASCII, or
      // longer than an id is) is made a string first.
      std::array<char16_t, kLongestBytes> units;
      if (!widenASCII(given.utf8, units)) {
        *given.into = QString::fromUtf8(given.utf8.data(), qsizetype(given.utf8.size()));
        add({PersistentHash<QString>{}(*given.into), given.into, nullptr, 0});
        continue;
      }
      add({hashing::units(units.data(), given.utf8.size()), given.into, given.utf8.data(),
           std::uint32_t(given.utf8.size())});
    }
    for (std::size_t s = 1; s <= kShards; ++s) starts[s] += starts[s - 1];
    std::vector<Item> byShard(items.size());
    std::array<std::size_t, kShards> next;
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (const Item& item : items) byShard[next[shardOf(item.hash)]++] = item;
    for (std::size_t s = 0; s < kShards; ++s)
      if (starts[s] < starts[s + 1])
        shards_[s].shareAll(std::span<const Item>(byShard.data() + starts[s], starts[s + 1] - starts[s]));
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
  // An id to share: `id` itself, or, with `bytes`, the string that is to
  // hold the text of those `length` ASCII bytes.
  struct Item {
    std::uint64_t hash;
    QString* id;
    const char* bytes;
    std::uint32_t length;

    bool isText(const QString& text) const {
      if (!bytes) return sameText(text, *id);
      return text.size() == qsizetype(length) && QLatin1StringView(bytes, qsizetype(length)) == text;
    }
    QString made() const { return bytes ? QString::fromLatin1(bytes, qsizetype(length)) : *id; }
  };

  static constexpr std::size_t kLongestBytes = 64;

  // `utf8` as UTF-16 units in `units` when it is ASCII and fits.
  static bool widenASCII(std::string_view utf8, std::array<char16_t, kLongestBytes>& units) {
    if (utf8.size() > units.size()) return false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte >= 0x80) return false;
      units[i] = char16_t(byte);
    }
    return true;
  }

  static bool sameText(const QString& a, const QString& b) {
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), std::size_t(a.size()) * sizeof(QChar)) == 0);
  }

  // The top bits choose the shard; the table of a shard probes by the low ones.
  static std::size_t shardOf(std::uint64_t hash) { return std::size_t(hash >> 58) % kShards; }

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
      probe({hash, &id, nullptr, 0});
    }

    void shareAll(std::span<const Item> items) {
      std::lock_guard lock(mutex);
      // Room for all of them first, so the table stays put while slots are
      // fetched ahead.
      while ((count + items.size()) * 4 > slots.size() * 3) grow();
      const std::size_t mask = slots.size() - 1;
      // Slots are fetched kAhead ids early; half way there a slot whose hash
      // matches has its text fetched too.
      constexpr std::size_t kAhead = 8;
      const std::size_t n = items.size();
      for (std::size_t i = 0; i < std::min(n, kAhead); ++i) __builtin_prefetch(&slots[items[i].hash & mask]);
      for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&slots[items[i + kAhead].hash & mask]);
        if (i + kAhead / 2 < n) {
          const Item& soon = items[i + kAhead / 2];
          const Slot& slot = slots[soon.hash & mask];
          if (slot.hash == soon.hash && !slot.text.isNull()) __builtin_prefetch(slot.text.constData());
        }
        probe(items[i]);
      }
    }

    // With the lock held and room for one more.
    void probe(const Item& item) {
      const std::size_t mask = slots.size() - 1;
      for (std::size_t i = std::size_t(item.hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots[i];
        if (slot.text.isNull()) {
          slot.hash = item.hash;
          slot.text = item.made();
          ++count;
          if (item.bytes) *item.id = slot.text;
          return;
        }
        if (slot.hash == item.hash && item.isText(slot.text)) {
          *item.id = slot.text;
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

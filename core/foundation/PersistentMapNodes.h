#pragma once
// Internals of PersistentMap: the nodes of a hash array mapped trie and the
// pure operations on them. Not for use outside PersistentMap.h.
//
// Shape. A position in the trie is a Slot, a tagged pointer: 0 is empty, a set
// low bit marks a Leaf (one key and value), otherwise it is a Node. A Branch
// node consumes four bits of the key's 64-bit hash (low bits first) and keeps
// one slot per occupied 4-bit value, found through a bitmap and popcount. A Collision node holds two or more leaves
// whose full hashes are equal, sorted by key. The shape is canonical: the keys under a position are stored as nothing
// (none), a Leaf (one), a Collision node (several, one hash) or a Branch (several hashes), so two maps with the same
// keys have the same shape whatever their history. Equality relies on that.
//
// Ownership. Leaves and nodes carry atomic reference counts and are never
// changed while shared. A write edits a node in place only when the writing
// handle holds the only reference to it and to every node above it; anything
// else is copied along the path to the key. Operations take `owned` for that
// and follow one contract: when an operation returns a slot different from the
// one it was given, the given slot's reference was consumed if it was owned,
// and is still the caller's otherwise.

#include "core/foundation/PersistentHash.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace velmora::hamt {

using Slot = std::uintptr_t;

// Sixteen ways rather than 32: a write copies each node on its path and adds a
// reference to every child the copy keeps, and those atomic increments (and
// the decrements when the copy goes) are most of a write's cost. With 100k
// keys, 16 ways touch about 60 children per write against about 100, for one
// more level on a lookup.

inline constexpr int kBitsPerLevel = 4;
inline constexpr std::uint32_t kFanout = 1u << kBitsPerLevel;
// Frames an iterator may need: the root, one per branch level (shifts 0..60)
// and a collision node.
inline constexpr int kMaxDepth = 1 + (64 + kBitsPerLevel - 1) / kBitsPerLevel + 1;

constexpr std::uint32_t chunkBit(std::uint64_t hash, int shift) {
  return std::uint32_t{1} << unsigned((hash >> shift) & (kFanout - 1));
}

// How a node that has to grow is sized. A builder leaves room for more
// children so repeated inserts into the node it owns stay in place.
enum class Growth : std::uint8_t { exact, slack };

enum class Kind : std::uint8_t { branch, collision };

// Without the POPCNT instruction enabled, std::popcount becomes a library call.
constexpr std::uint32_t popcount(std::uint32_t x) {
#if defined(__POPCNT__)
  return std::uint32_t(std::popcount(x));
#else
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
#endif
}

// The reference count shared by leaves and nodes; a slot points at it, so
// counting needs no look at the slot's kind.
struct Counted {
  std::atomic<std::uint32_t> refs{1};
};

struct Node : Counted {
  std::uint32_t bits = 0; // branch: occupied chunks; collision: leaf count
  std::uint32_t capacity = 0;
  Kind kind = Kind::branch;

  std::uint32_t count() const { return kind == Kind::branch ? popcount(bits) : bits; }
  // The slots follow the header. (Not named `slots`: Qt may define that as a macro.)
  Slot* items() { return reinterpret_cast<Slot*>(this + 1); }
  const Slot* items() const { return reinterpret_cast<const Slot*>(this + 1); }
  std::uint32_t indexOf(std::uint32_t bit) const { return popcount(bits & (bit - 1)); }
};
static_assert(sizeof(Node) % alignof(Slot) == 0);

template <class K, class V>
struct Leaf : Counted {
  Leaf(std::uint64_t h, K&& key, V&& value) : hash(h), entry(std::move(key), std::move(value)) {}

  std::uint64_t hash;
  std::pair<K, V> entry;
};

inline bool isLeaf(Slot s) {
  return (s & 1u) != 0;
}
inline Counted* counted(Slot s) {
  return reinterpret_cast<Counted*>(s & ~Slot{1});
}
inline Node* asNode(Slot s) {
  return static_cast<Node*>(reinterpret_cast<Counted*>(s));
}
inline Slot slotOf(Node* n) {
  return reinterpret_cast<Slot>(static_cast<Counted*>(n));
}
inline bool isBranch(Slot s) {
  return s != 0 && !isLeaf(s) && asNode(s)->kind == Kind::branch;
}

// A node's header and its slots share one allocation.
inline Node* allocateNode(Kind kind, std::uint32_t bits, std::uint32_t capacity) {
  void* memory = ::operator new(sizeof(Node) + std::size_t(capacity) * sizeof(Slot));
  Node* n = new (memory) Node;
  n->kind = kind;
  n->bits = bits;
  n->capacity = capacity;
  return n;
}

// Frees the node itself; its children's references must have been handed on
// or released already.
inline void freeShell(Node* n) {
  n->~Node();
  ::operator delete(static_cast<void*>(n));
}

inline std::uint32_t capacityFor(Kind kind, std::uint32_t count, Growth growth) {
  if (growth == Growth::exact) return count;
  const std::uint32_t roomy = std::bit_ceil(std::max<std::uint32_t>(count, 4));
  return kind == Kind::branch ? std::min<std::uint32_t>(roomy, kFanout) : roomy;
}

template <class K, class V>
struct Trie {
  using LeafT = Leaf<K, V>;

  static LeafT* asLeaf(Slot s) { return static_cast<LeafT*>(counted(s)); }
  static bool keyEqual(const K& a, const K& b) { return PersistentKeyEqual<K>{}(a, b); }
  static Slot leafSlot(LeafT* l) { return reinterpret_cast<Slot>(static_cast<Counted*>(l)) | 1u; }

  static std::atomic<std::uint32_t>& refs(Slot s) { return counted(s)->refs; }

  static void retain(Slot s) {
    if (s) refs(s).fetch_add(1, std::memory_order_relaxed);
  }

  // A copied node adds a reference to each child it keeps (all but `except`);
  // a node's slots are never empty.
  static void retainAll(const Slot* items, std::uint32_t count, std::uint32_t except = ~0u) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i != except) refs(items[i]).fetch_add(1, std::memory_order_relaxed);
    }
  }

  // Acquire pairs with the release in release(): once the count reads 1, every
  // other former holder is done with the object, so it may be changed.
  static bool unique(Slot s) { return refs(s).load(std::memory_order_acquire) == 1; }

  // The last holder's acquire orders every other holder's use before the
  // free. It is taken on the decrement itself, not by a fence after it:
  // ThreadSanitizer does not see fences, and would report each free.
  static void release(Slot s) {
    if (!s || refs(s).fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (isLeaf(s)) {
      delete asLeaf(s);
      return;
    }
    Node* n = asNode(s);
    const std::uint32_t count = n->count();
    for (std::uint32_t i = 0; i < count; ++i) release(n->items()[i]);
    freeShell(n);
  }

  static Slot makeLeaf(std::uint64_t hash, K&& key, V&& value) {
    return leafSlot(new LeafT(hash, std::move(key), std::move(value)));
  }

  // ---- Building from a complete set of entries ----------------------------

  // An entry to build from: its hash, its position in trie order (the hash's
  // 4-bit chunks reversed, so the keys under any position are contiguous),
  // its input position and its leaf, made in input order so that reading
  // the entries back in that order walks memory forwards.
  struct Placed {
    std::uint64_t order;
    std::uint64_t hash;
    std::size_t index;
    Slot leaf;
  };

  static std::uint64_t trieOrder(std::uint64_t hash) {
    std::uint64_t x = __builtin_bswap64(hash);
    return ((x & 0x0F0F0F0F0F0F0F0FULL) << 4) | ((x >> 4) & 0x0F0F0F0F0F0F0F0FULL);
  }

  // Builds the canonical shape for [begin, end), which is sorted by trie
  // order then key and holds each key once: every node is allocated once at
  // its exact size, so a bulk load does no path copying at all.
  static Slot buildSorted(const Placed* begin, const Placed* end, int shift) {
    const std::size_t count = std::size_t(end - begin);
    if (count == 1) return begin->leaf;
    if (begin->hash == (end - 1)->hash) {
      Node* n = allocateNode(Kind::collision, std::uint32_t(count), std::uint32_t(count));
      for (std::size_t i = 0; i < count; ++i) n->items()[i] = begin[i].leaf;
      return slotOf(n);
    }
    std::uint32_t bits = 0;
    for (const Placed* p = begin; p != end; ++p) bits |= chunkBit(p->hash, shift);
    Node* n = allocateNode(Kind::branch, bits, popcount(bits));
    std::uint32_t at = 0;
    for (const Placed* group = begin; group != end;) {
      const std::uint32_t bit = chunkBit(group->hash, shift);
      const Placed* next = group + 1;
      while (next != end && chunkBit(next->hash, shift) == bit) ++next;
      n->items()[at++] = buildSorted(group, next, shift + kBitsPerLevel);
      group = next;
    }
    return slotOf(n);
  }

  // ---- Reading -------------------------------------------------------------

  static std::uint64_t hashOf(Slot s) // leaf or collision node
  {
    return isLeaf(s) ? asLeaf(s)->hash : asLeaf(asNode(s)->items()[0])->hash;
  }

  // First position in a collision node's sorted leaves whose key is not below `key`.
  static std::uint32_t lowerBound(const Node* n, const K& key) {
    const Slot* begin = n->items();
    const Slot* it =
        std::lower_bound(begin, begin + n->bits, key, [](Slot s, const K& k) { return asLeaf(s)->entry.first < k; });
    return std::uint32_t(it - begin);
  }

  static const LeafT* find(Slot s, std::uint64_t hash, const K& key) {
    int shift = 0;
    while (s) {
      if (isLeaf(s)) {
        const LeafT* l = asLeaf(s);
        return (l->hash == hash && keyEqual(l->entry.first, key)) ? l : nullptr;
      }
      const Node* n = asNode(s);
      if (n->kind == Kind::collision) {
        if (asLeaf(n->items()[0])->hash != hash) return nullptr;
        const std::uint32_t at = lowerBound(n, key);
        if (at < n->bits && keyEqual(asLeaf(n->items()[at])->entry.first, key)) return asLeaf(n->items()[at]);
        return nullptr;
      }
      const std::uint32_t bit = chunkBit(hash, shift);
      if (!(n->bits & bit)) return nullptr;
      s = n->items()[n->indexOf(bit)];
      shift += kBitsPerLevel;
    }
    return nullptr;
  }

  // find() of `count` keys (of the given hashes) at once: found[i] for
  // keys[i]. One look-up in a large trie waits for a cache miss at each of
  // its last levels, its leaf and the leaf's key, one after the other; here
  // up to kSideBySide look-ups take a level at a time together, each next
  // node (then each leaf's key) requested before any is read, so their
  // misses overlap.
  static constexpr std::size_t kSideBySide = 16;
  static void findEach(Slot root, std::size_t count, const std::uint64_t* hashes, const K* keys, const LeafT** found) {
    Slot at[kSideBySide];
    for (std::size_t from = 0; from < count; from += kSideBySide) {
      const std::size_t n = std::min(kSideBySide, count - from);
      const std::uint64_t* hash = hashes + from;
      const LeafT** leaf = found + from;
      for (std::size_t i = 0; i < n; ++i) {
        at[i] = root;
        leaf[i] = nullptr;
      }
      // Down the branches, a level per round; a walk ends at a leaf, a
      // collision node or an empty slot.
      for (int shift = 0, walking = int(n); walking > 0; shift += kBitsPerLevel) {
        walking = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const Slot s = at[i];
          if (!s || isLeaf(s) || asNode(s)->kind == Kind::collision) continue;
          const Node* node = asNode(s);
          const std::uint32_t bit = chunkBit(hash[i], shift);
          const Slot next = (node->bits & bit) ? node->items()[node->indexOf(bit)] : Slot{0};
          at[i] = next;
          if (next) {
            __builtin_prefetch(counted(next));
            ++walking;
          }
        }
      }
      // The leaves reached are in the cache or on their way: ask for the
      // keys of those whose hash is the one looked for, then compare.
      for (std::size_t i = 0; i < n; ++i)
        if (at[i] && isLeaf(at[i]) && asLeaf(at[i])->hash == hash[i]) prefetchKey(asLeaf(at[i])->entry.first);
      for (std::size_t i = 0; i < n; ++i)
        if (at[i]) leaf[i] = find(at[i], hash[i], keys[from + i]);
    }
  }

  // The first line of a key's own data, for keys that hold it elsewhere.
  static void prefetchKey(const K& key) {
    if constexpr (requires { key.constData(); }) __builtin_prefetch(key.constData());
  }

  // Calls f(leaf) for every leaf under `s`, in order. The leaves and nodes of
  // a large map lie scattered in memory, so a plain walk waits for one cache
  // miss after another. Here each leaf is requested when the walk reaches it
  // but handed to f only a few leaves later, and the next sibling node is
  // requested before a subtree is entered, so the misses overlap.
  template <class F>
  static void forEachLeaf(Slot s, F& f) {
    constexpr std::size_t kAhead = 8;
    const LeafT* ring[kAhead];
    std::size_t reached = 0;
    auto reach = [&](const LeafT* leaf) {
      prefetchLeaf(leaf);
      const LeafT*& slot = ring[reached % kAhead];
      if (reached >= kAhead) f(slot);
      slot = leaf;
      ++reached;
    };
    walkLeaves(s, reach);
    for (std::size_t i = reached > kAhead ? reached - kAhead : 0; i < reached; ++i) f(ring[i % kAhead]);
  }

  // forEachLeaf over one of `parts` consecutive runs of the root's children
  // (part 0 takes the whole trie when the root is not a branch), so that
  // the runs together visit every leaf once, in order.
  template <class F>
  static void forEachLeafInPart(Slot s, std::size_t part, std::size_t parts, F& f) {
    if (!isBranch(s)) {
      if (part == 0) forEachLeaf(s, f);
      return;
    }
    const Node* n = asNode(s);
    const std::size_t count = n->count();
    for (std::size_t i = count * part / parts; i < count * (part + 1) / parts; ++i) forEachLeaf(n->items()[i], f);
  }

  // The first lines of a leaf: its hash, key and the start of its value.
  static void prefetchLeaf(const LeafT* leaf) {
    __builtin_prefetch(leaf);
    if constexpr (sizeof(LeafT) > 64) __builtin_prefetch(reinterpret_cast<const char*>(leaf) + 64);
  }

  template <class F>
  static void walkLeaves(Slot s, F& reach) {
    if (!s) return;
    if (isLeaf(s)) {
      reach(static_cast<const LeafT*>(asLeaf(s)));
      return;
    }
    const Node* n = asNode(s);
    const std::uint32_t count = n->count();
    const Slot* items = n->items();
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i + 1 < count && !isLeaf(items[i + 1])) __builtin_prefetch(counted(items[i + 1]));
      walkLeaves(items[i], reach);
    }
  }

  // ---- Node edits ----------------------------------------------------------
  // Each returns the node to use in place of `n`: `n` itself when edited in
  // place, otherwise a new node. An owned node that has to move hands its
  // children over without touching their counts; a shared one is copied and
  // every child it keeps gains a reference.

  static Node* insertAt(Node* n, bool owned, std::uint32_t at, Slot fresh, std::uint32_t newBits, Growth growth) {
    const std::uint32_t count = n->count();
    if (owned && count < n->capacity) {
      Slot* items = n->items();
      std::memmove(items + at + 1, items + at, (count - at) * sizeof(Slot));
      items[at] = fresh;
      n->bits = newBits;
      return n;
    }
    Node* m = allocateNode(n->kind, newBits, capacityFor(n->kind, count + 1, growth));
    const Slot* from = n->items();
    Slot* to = m->items();
    std::memcpy(to, from, at * sizeof(Slot));
    to[at] = fresh;
    std::memcpy(to + at + 1, from + at, (count - at) * sizeof(Slot));
    if (owned)
      freeShell(n);
    else
      retainAll(from, count);
    return m;
  }

  // Drops slot `at` without releasing it; the caller decides about it.
  static Node* removeAt(Node* n, bool owned, std::uint32_t at, std::uint32_t newBits) {
    const std::uint32_t count = n->count();
    if (owned) {
      Slot* items = n->items();
      std::memmove(items + at, items + at + 1, (count - at - 1) * sizeof(Slot));
      n->bits = newBits;
      return n;
    }
    Node* m = allocateNode(n->kind, newBits, count - 1);
    const Slot* from = n->items();
    Slot* to = m->items();
    std::memcpy(to, from, at * sizeof(Slot));
    std::memcpy(to + at, from + at + 1, (count - at - 1) * sizeof(Slot));
    retainAll(to, count - 1);
    return m;
  }

  // Puts `now` at `at` in place of `old`. `oldConsumed` says whether the
  // operation that produced `now` already took `old`'s reference.
  static Node* replaceAt(Node* n, bool owned, std::uint32_t at, Slot old, Slot now, bool oldConsumed) {
    if (owned) {
      n->items()[at] = now;
      if (!oldConsumed) release(old);
      return n;
    }
    const std::uint32_t count = n->count();
    Node* m = allocateNode(n->kind, n->bits, count);
    std::memcpy(m->items(), n->items(), count * sizeof(Slot));
    retainAll(m->items(), count, at);
    m->items()[at] = now;
    return m;
  }

  // The smallest subtree holding `a` and `b` (whose hashes differ, or which are
  // two leaves of one hash), starting at `shift`. Takes both references.
  static Slot join(Slot a, std::uint64_t ha, Slot b, std::uint64_t hb, int shift, Growth growth) {
    if (ha == hb) {
      Node* c = allocateNode(Kind::collision, 2, capacityFor(Kind::collision, 2, growth));
      const bool aFirst = asLeaf(a)->entry.first < asLeaf(b)->entry.first;
      c->items()[0] = aFirst ? a : b;
      c->items()[1] = aFirst ? b : a;
      return slotOf(c);
    }
    const std::uint32_t bitA = chunkBit(ha, shift);
    const std::uint32_t bitB = chunkBit(hb, shift);
    if (bitA == bitB) {
      Node* n = allocateNode(Kind::branch, bitA, capacityFor(Kind::branch, 1, growth));
      n->items()[0] = join(a, ha, b, hb, shift + kBitsPerLevel, growth);
      return slotOf(n);
    }
    Node* n = allocateNode(Kind::branch, bitA | bitB, capacityFor(Kind::branch, 2, growth));
    n->items()[0] = bitA < bitB ? a : b;
    n->items()[1] = bitA < bitB ? b : a;
    return slotOf(n);
  }

  // ---- Writing -------------------------------------------------------------

  struct Edit {
    Growth growth = Growth::exact;
    bool added = false;
  };

  // A leaf for the same key holding `value`. `key` equals the leaf's key; a
  // new leaf takes it rather than copying the old one.
  static Slot withValue(Slot s, bool owned, K& key, V& value) {
    LeafT* l = asLeaf(s);
    if (owned) {
      l->entry.second = std::move(value);
      return s;
    }
    return makeLeaf(l->hash, std::move(key), std::move(value));
  }

  static Slot assoc(Slot s, bool owned, int shift, std::uint64_t hash, K& key, V& value, Edit& edit) {
    if (!s) {
      edit.added = true;
      return makeLeaf(hash, std::move(key), std::move(value));
    }
    if (isLeaf(s)) {
      const LeafT* l = asLeaf(s);
      if (l->hash == hash && keyEqual(l->entry.first, key)) return withValue(s, owned, key, value);
      return joinFresh(s, owned, l->hash, shift, hash, key, value, edit);
    }
    Node* n = asNode(s);
    if (n->kind == Kind::collision) {
      const std::uint64_t shared = hashOf(s);
      if (shared != hash) return joinFresh(s, owned, shared, shift, hash, key, value, edit);
      const std::uint32_t at = lowerBound(n, key);
      if (at < n->bits && keyEqual(asLeaf(n->items()[at])->entry.first, key)) {
        const Slot old = n->items()[at];
        const Slot now = withValue(old, owned && unique(old), key, value);
        return now == old ? s : slotOf(replaceAt(n, owned, at, old, now, false));
      }
      edit.added = true;
      const Slot fresh = makeLeaf(hash, std::move(key), std::move(value));
      return slotOf(insertAt(n, owned, at, fresh, n->bits + 1, edit.growth));
    }
    const std::uint32_t bit = chunkBit(hash, shift);
    const std::uint32_t at = n->indexOf(bit);
    if (!(n->bits & bit)) {
      edit.added = true;
      const Slot fresh = makeLeaf(hash, std::move(key), std::move(value));
      return slotOf(insertAt(n, owned, at, fresh, n->bits | bit, edit.growth));
    }
    const Slot old = n->items()[at];
    const bool childOwned = owned && unique(old);
    const Slot now = assoc(old, childOwned, shift + kBitsPerLevel, hash, key, value, edit);
    return now == old ? s : slotOf(replaceAt(n, owned, at, old, now, childOwned));
  }

  // A new leaf joined with the leaf or collision node `s` of another key.
  static Slot joinFresh(Slot s, bool owned, std::uint64_t sHash, int shift, std::uint64_t hash, K& key, V& value,
                        Edit& edit) {
    edit.added = true;
    if (!owned) retain(s); // the caller's old node keeps its reference
    const Slot fresh = makeLeaf(hash, std::move(key), std::move(value));
    return join(s, sHash, fresh, hash, shift, edit.growth);
  }

  static Slot dissoc(Slot s, bool owned, int shift, std::uint64_t hash, const K& key, bool& found) {
    if (!s) return s;
    if (isLeaf(s)) {
      const LeafT* l = asLeaf(s);
      if (l->hash != hash || !keyEqual(l->entry.first, key)) return s;
      found = true;
      if (owned) release(s);
      return 0;
    }
    Node* n = asNode(s);
    if (n->kind == Kind::collision) {
      if (hashOf(s) != hash) return s;
      const std::uint32_t at = lowerBound(n, key);
      if (at >= n->bits || !keyEqual(asLeaf(n->items()[at])->entry.first, key)) return s;
      found = true;
      const Slot gone = n->items()[at];
      if (n->bits == 2) // one leaf left: it stands alone
        return collapse(n, owned, n->items()[1 - at], gone);
      Node* m = removeAt(n, owned, at, n->bits - 1);
      if (owned) release(gone);
      return slotOf(m);
    }
    const std::uint32_t bit = chunkBit(hash, shift);
    if (!(n->bits & bit)) return s;
    const std::uint32_t at = n->indexOf(bit);
    const Slot old = n->items()[at];
    const bool childOwned = owned && unique(old);
    const Slot now = dissoc(old, childOwned, shift + kBitsPerLevel, hash, key, found);
    if (now == old) return s;
    const std::uint32_t count = n->count();
    const Slot oldHeld = childOwned ? 0 : old; // what this node still references
    if (now == 0) {
      if (count == 2) {
        const Slot other = n->items()[1 - at];
        if (!isBranch(other)) // a lone leaf or collision node moves up
          return collapse(n, owned, other, oldHeld);
      }
      Node* m = removeAt(n, owned, at, n->bits & ~bit);
      if (owned) release(oldHeld);
      return slotOf(m);
    }
    if (count == 1 && !isBranch(now)) {
      if (owned) {
        release(oldHeld);
        freeShell(n);
      }
      return now;
    }
    return slotOf(replaceAt(n, owned, at, old, now, childOwned));
  }

  // Replaces node `n` by its child `keep`; `drop` is the other slot `n` still
  // references (or 0).
  static Slot collapse(Node* n, bool owned, Slot keep, Slot drop) {
    if (owned) {
      release(drop);
      freeShell(n);
    } else {
      retain(keep);
    }
    return keep;
  }

  // ---- Comparing -----------------------------------------------------------

  static bool sameEntry(const LeafT* a, const LeafT* b) {
    return a == b ||
           (a->hash == b->hash && keyEqual(a->entry.first, b->entry.first) && a->entry.second == b->entry.second);
  }

  // Canonical shapes make equal maps structurally identical.
  static bool equal(Slot a, Slot b) {
    if (a == b) return true;
    if (!a || !b || isLeaf(a) != isLeaf(b)) return false;
    if (isLeaf(a)) return sameEntry(asLeaf(a), asLeaf(b));
    const Node* na = asNode(a);
    const Node* nb = asNode(b);
    if (na->kind != nb->kind || na->bits != nb->bits) return false;
    const std::uint32_t count = na->count();
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!equal(na->items()[i], nb->items()[i])) return false;
    }
    return true;
  }

  // Leaves sorted by key: a lone leaf or a collision node's slots.
  struct Span {
    const Slot* data;
    std::uint32_t size;
  };

  static Span spanOf(const Slot& s) { return isLeaf(s) ? Span{&s, 1} : Span{asNode(s)->items(), asNode(s)->bits}; }

  template <class Sink>
  static void diff(Slot before, Slot after, Sink& sink) {
    if (before == after) return;
    if (!before || !after) {
      auto report = [&](const LeafT* l) { before ? sink.removed(l) : sink.added(l); };
      forEachLeaf(before ? before : after, report);
      return;
    }
    const bool branchBefore = isBranch(before);
    const bool branchAfter = isBranch(after);
    if (branchBefore && branchAfter) {
      const Node* a = asNode(before);
      const Node* b = asNode(after);
      for (std::uint32_t all = a->bits | b->bits; all; all &= all - 1) {
        const std::uint32_t bit = all & (~all + 1);
        diff((a->bits & bit) ? a->items()[a->indexOf(bit)] : 0, (b->bits & bit) ? b->items()[b->indexOf(bit)] : 0,
             sink);
      }
      return;
    }
    if (!branchBefore && !branchAfter) return mergeSpans(spanOf(before), spanOf(after), sink);
    if (!branchBefore) return spanAgainstTree(spanOf(before), after, true, sink);
    spanAgainstTree(spanOf(after), before, false, sink);
  }

  template <class Sink>
  static void compareLeaves(const LeafT* before, const LeafT* after, Sink& sink) {
    if (before != after && !(before->entry.second == after->entry.second)) sink.changed(before, after);
  }

  template <class Sink>
  static void mergeSpans(Span a, Span b, Sink& sink) {
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    while (i < a.size || j < b.size) {
      const LeafT* la = i < a.size ? asLeaf(a.data[i]) : nullptr;
      const LeafT* lb = j < b.size ? asLeaf(b.data[j]) : nullptr;
      if (la && lb && la->hash == lb->hash && keyEqual(la->entry.first, lb->entry.first)) {
        compareLeaves(la, lb, sink);
        ++i;
        ++j;
      } else if (la && (!lb || la->entry.first < lb->entry.first)) {
        sink.removed(la);
        ++i;
      } else {
        sink.added(lb);
        ++j;
      }
    }
  }

  // The few leaves of one hash on one side against a whole subtree on the other.
  template <class Sink>
  static void spanAgainstTree(Span span, Slot tree, bool spanIsBefore, Sink& sink) {
    const std::uint64_t hash = asLeaf(span.data[0])->hash;
    std::vector<bool> matched(span.size, false);
    auto visit = [&](const LeafT* l) {
      if (l->hash == hash) {
        const Slot* begin = span.data;
        const Slot* it = std::lower_bound(begin, begin + span.size, l->entry.first,
                                          [](Slot s, const K& k) { return asLeaf(s)->entry.first < k; });
        if (it != begin + span.size && keyEqual(asLeaf(*it)->entry.first, l->entry.first)) {
          matched[std::size_t(it - begin)] = true;
          spanIsBefore ? compareLeaves(asLeaf(*it), l, sink) : compareLeaves(l, asLeaf(*it), sink);
          return;
        }
      }
      spanIsBefore ? sink.added(l) : sink.removed(l);
    };
    forEachLeaf(tree, visit);
    for (std::uint32_t i = 0; i < span.size; ++i) {
      if (!matched[i]) spanIsBefore ? sink.removed(asLeaf(span.data[i])) : sink.added(asLeaf(span.data[i]));
    }
  }
};

} // namespace velmora::hamt

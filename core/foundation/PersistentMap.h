#pragma once
// PersistentMap<K, V>: a hash map with value semantics whose copies share
// structure (a hash array mapped trie). For the large maps that snapshots copy.
//
// - Copying is O(1) and shares everything. A write copies only the nodes on
//   the path to its key (about five for 100k keys), so other copies never see
//   it. A handle that is the only owner of a node edits it in place.
// - Shared nodes are immutable and reference counts are atomic, so copies may
//   be read and dropped on other threads. One handle is not for concurrent use
//   (like any value).
// - Iteration order is fixed by the set of keys alone, the same in every
//   process: keys are visited by their PersistentHash (unseeded) and, for equal
//   hashes, by operator< on K. Dereferencing an iterator gives a
//   `const std::pair<K, V>&` (`.first` key, `.second` value), so
//   `for (const auto& [key, value] : map)` works.
// - `==` and diff() skip subtrees the two maps share, so comparing a map with
//   an edited copy costs in proportion to the edit, not the map.
// - set() stores without comparing (V == on a large record could cost more
//   than the write); == and diff() treat an equal value in a new entry as
//   unchanged.
// - Bulk loading goes through a Builder, which keeps nodes it owns roomy and
//   edits them in place:
//     PersistentMap<QString, Block>::Builder builder;
//     builder.set(id, block); ...
//     PersistentMap<QString, Block> blocks = std::move(builder).build();
//   map.transient() starts a builder from an existing map without touching it.
// - Loading a whole map at once (reading it) goes through a Loader, which
//   takes the entries one by one and links them into place in one pass.
//
// Requirements: K and V copyable; K has == and <; V needs == only for == and
// diff(). Hash is a stateless functor returning std::uint64_t. If allocation
// fails during a write the map keeps its old contents (nodes made so far may
// leak).

#include "core/foundation/PersistentHash.h"
#include "core/foundation/PersistentMapNodes.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace velmora {

template <class K, class V, class Hash = PersistentHash<K>>
class PersistentMap {
  using Trie = hamt::Trie<K, V>;
  using Slot = hamt::Slot;
  using LeafT = typename Trie::LeafT;

public:
  using key_type = K;
  using mapped_type = V;
  using hasher = Hash;
  using value_type = std::pair<K, V>;
  using size_type = qsizetype;

  class const_iterator;
  using iterator = const_iterator;
  class Builder;
  class Loader;

  PersistentMap() noexcept = default;
  PersistentMap(const PersistentMap& other) noexcept : root_(other.root_), size_(other.size_) { Trie::retain(root_); }
  PersistentMap(PersistentMap&& other) noexcept
      : root_(std::exchange(other.root_, Slot{0})), size_(std::exchange(other.size_, 0)) {}
  PersistentMap& operator=(const PersistentMap& other) noexcept {
    PersistentMap copy(other);
    swap(copy);
    return *this;
  }
  PersistentMap& operator=(PersistentMap&& other) noexcept {
    PersistentMap taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~PersistentMap() { Trie::release(root_); }

  void swap(PersistentMap& other) noexcept {
    std::swap(root_, other.root_);
    std::swap(size_, other.size_);
  }

  qsizetype size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Null when absent. Valid while this map (or a copy sharing the entry) lives
  // and the key is not written through this handle.
  const V* find(const K& key) const { return find(key, hashOf(key)); }

  // The hash the map files `key` under. Maps of one key type share it, so a
  // caller looking one key up in several maps, or carrying keys over from one
  // map's forEachHashed() to another, hashes once and passes it to find().
  static std::uint64_t hashOf(const K& key) { return Hash{}(key); }
  // Where keys of this hash come in the iteration order of every map of this
  // type: entries run by rank, and keys of equal rank (equal hashes) by key.
  static std::uint64_t iterationRank(std::uint64_t hash) { return Trie::trieOrder(hash); }
  // `hash` must be hashOf(key).
  const V* find(const K& key, std::uint64_t hash) const {
    const LeafT* leaf = Trie::find(root_, hash, key);
    return leaf ? &leaf->entry.second : nullptr;
  }
  bool contains(const K& key) const { return find(key) != nullptr; }
  // find() of every key in `keys`: found[i] for keys[i] (`found` is resized
  // to fit). For many keys of a large map: their look-ups go side by side,
  // so their cache misses overlap (see Trie::findEach).
  void findEach(std::span<const K> keys, std::vector<const V*>& found) const {
    found.assign(keys.size(), nullptr);
    if (!root_) return;
    constexpr std::size_t kGroup = Trie::kSideBySide;
    std::uint64_t hashes[kGroup];
    const LeafT* leaves[kGroup];
    for (std::size_t from = 0; from < keys.size(); from += kGroup) {
      const std::size_t n = std::min(kGroup, keys.size() - from);
      for (std::size_t i = 0; i < n; ++i) Trie::prefetchKey(keys[from + i]);
      for (std::size_t i = 0; i < n; ++i) hashes[i] = hashOf(keys[from + i]);
      Trie::findEach(root_, n, hashes, keys.data() + from, leaves);
      for (std::size_t i = 0; i < n; ++i) found[from + i] = leaves[i] ? &leaves[i]->entry.second : nullptr;
    }
  }
  V value(const K& key, const V& fallback = V{}) const {
    const V* found = find(key);
    return found ? *found : fallback;
  }

  // Inserts or replaces. Both arguments are taken by reference and the key is
  // copied before the value is moved, so `map.set(record.id, std::move(record))`
  // is safe whatever order the arguments are evaluated in.
  void set(const K& key, const V& value) { setCopying(key, V(value), hamt::Growth::exact); }
  void set(const K& key, V&& value) { setCopying(key, std::move(value), hamt::Growth::exact); }

  // Whether the key was present.
  bool remove(const K& key) {
    bool found = false;
    const bool owned = root_ && Trie::unique(root_);
    const Slot now = Trie::dissoc(root_, owned, 0, Hash{}(key), key, found);
    if (now != root_) {
      if (!owned) Trie::release(root_);
      root_ = now;
    }
    if (found) --size_;
    return found;
  }

  const_iterator begin() const { return const_iterator(root_ ? &root_ : nullptr); }
  const_iterator end() const { return const_iterator(); }

  // Calls f(const K&, const V&) for every entry, in iteration order.
  template <class F>
  void forEach(F&& f) const {
    auto visit = [&](const LeafT* leaf) { f(leaf->entry.first, leaf->entry.second); };
    Trie::forEachLeaf(root_, visit);
  }
  // The same with each key's stored hash first: f(std::uint64_t hash, const K&,
  // const V&). Saves hashing (and reading) the keys again for other look-ups.
  template <class F>
  void forEachHashed(F&& f) const {
    auto visit = [&](const LeafT* leaf) { f(leaf->hash, leaf->entry.first, leaf->entry.second); };
    Trie::forEachLeaf(root_, visit);
  }

  // forEachHashed over one of `parts` consecutive runs of the iteration order
  // (0 <= part < parts), for reading one map on several threads at once: the
  // runs of parts 0, 1, ... in turn make exactly the calls forEachHashed
  // makes. Runs split the map by its top level, so for a large map they are
  // about even; for a small one some may be empty.
  template <class F>
  void forEachHashedInPart(std::size_t part, std::size_t parts, F&& f) const {
    auto visit = [&](const LeafT* leaf) { f(leaf->hash, leaf->entry.first, leaf->entry.second); };
    Trie::forEachLeafInPart(root_, part, parts, visit);
  }

  bool operator==(const PersistentMap& other) const requires std::equality_comparable<V> {
    return size_ == other.size_ && Trie::equal(root_, other.root_);
  }

  // Reports how `after` differs from `before`: onAdded(key, value),
  // onRemoved(key, value), onChanged(key, old, now) for keys in both whose
  // values differ by ==. Shared subtrees are skipped without a look inside.
  template <class A, class R, class C>
  static void diff(const PersistentMap& before, const PersistentMap& after, A&& onAdded, R&& onRemoved,
                   C&& onChanged) requires std::equality_comparable<V> {
    struct Sink {
      A& onAdded;
      R& onRemoved;
      C& onChanged;
      void added(const LeafT* l) { onAdded(l->entry.first, l->entry.second); }
      void removed(const LeafT* l) { onRemoved(l->entry.first, l->entry.second); }
      void changed(const LeafT* was, const LeafT* is) {
        onChanged(is->entry.first, was->entry.second, is->entry.second);
      }
    } sink{onAdded, onRemoved, onChanged};
    Trie::diff(before.root_, after.root_, sink);
  }

  // A builder that starts from this map's entries; this map is left as it is.
  Builder transient() const;

  // A map of these entries built in one pass (see Loader). A key given more
  // than once keeps its last value, as repeated set() calls would.
  static PersistentMap fromEntries(std::vector<std::pair<K, V>> entries) {
    Loader loader;
    loader.reserve(entries.size());
    for (auto& [key, value] : entries) loader.add(std::move(key), std::move(value));
    return std::move(loader).build();
  }

private:
  void setCopying(const K& key, V&& value, hamt::Growth growth) {
    K ownKey(key);
    V ownValue(std::move(value));
    setWith(ownKey, ownValue, growth);
  }

  void setWith(K& key, V& value, hamt::Growth growth) {
    typename Trie::Edit edit{growth};
    const bool owned = root_ && Trie::unique(root_);
    const std::uint64_t hash = Hash{}(key);
    const Slot now = Trie::assoc(root_, owned, 0, hash, key, value, edit);
    if (now != root_) {
      if (!owned) Trie::release(root_);
      root_ = now;
    }
    if (edit.added) ++size_;
  }

  Slot root_ = 0;
  qsizetype size_ = 0;
};

// Forward iterator over a map's entries. Holds the path from the root to the
// current leaf, so it is a few hundred bytes: iterate, don't store.
template <class K, class V, class Hash>
class PersistentMap<K, V, Hash>::const_iterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::pair<K, V>;
  using difference_type = std::ptrdiff_t;
  using pointer = const value_type*;
  using reference = const value_type&;

  const_iterator() = default;

  reference operator*() const { return leaf_->entry; }
  pointer operator->() const { return &leaf_->entry; }

  const_iterator& operator++() {
    while (depth_ > 0) {
      Frame& top = stack_[std::size_t(depth_ - 1)];
      if (++top.at != top.end) {
        descend(*top.at);
        return *this;
      }
      --depth_;
    }
    leaf_ = nullptr;
    return *this;
  }
  const_iterator operator++(int) {
    const_iterator before = *this;
    ++*this;
    return before;
  }

  friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.leaf_ == b.leaf_; }

private:
  friend class PersistentMap;

  struct Frame {
    const Slot* at = nullptr;
    const Slot* end = nullptr;
  };

  explicit const_iterator(const Slot* root) {
    if (!root) return;
    stack_[0] = {root, root + 1};
    depth_ = 1;
    descend(*root);
  }

  void descend(Slot s) {
    while (!hamt::isLeaf(s)) {
      const hamt::Node* n = hamt::asNode(s);
      const Slot* first = n->items();
      stack_[std::size_t(depth_++)] = {first, first + n->count()};
      s = *first;
    }
    leaf_ = Trie::asLeaf(s);
  }

  std::array<Frame, hamt::kMaxDepth> stack_{};
  int depth_ = 0;
  const LeafT* leaf_ = nullptr;
};

// Bulk loading: nodes the builder owns get spare room and are edited in place.
// build() hands the entries over and leaves the builder empty; a builder made
// by transient() copies the source's nodes on its first write to each, so the
// source never changes.
template <class K, class V, class Hash>
class PersistentMap<K, V, Hash>::Builder {
public:
  Builder() = default;

  void set(const K& key, const V& value) { map_.setCopying(key, V(value), hamt::Growth::slack); }
  void set(const K& key, V&& value) { map_.setCopying(key, std::move(value), hamt::Growth::slack); }
  bool remove(const K& key) { return map_.remove(key); }
  const V* find(const K& key) const { return map_.find(key); }
  bool contains(const K& key) const { return map_.contains(key); }
  qsizetype size() const { return map_.size(); }

  [[nodiscard]] PersistentMap build() && { return std::exchange(map_, PersistentMap{}); }

private:
  friend class PersistentMap;
  explicit Builder(const PersistentMap& from) : map_(from) {}

  PersistentMap map_;
};

template <class K, class V, class Hash>
typename PersistentMap<K, V, Hash>::Builder PersistentMap<K, V, Hash>::transient() const {
  return Builder(*this);
}

// Loading a whole map in one pass, the fastest way (e.g. when reading one):
// build() sorts the entries into trie order and links them, allocating every
// node once at its exact size. A key added more than once keeps its last
// value, as repeated set() calls would.
//
// Where the leaves lie. Large entries become their leaves as they are
// added, so no list of them is held on the side; those leaves lie in the
// order entries come (for a map read from a document: key order, the order
// it is written back in). Small entries wait in a list and become leaves in
// trie order, so that the leaves under one node lie side by side: the first
// write to a loaded map copies the nodes on its path and counts a reference
// on each of their children, and children side by side share a few pages of
// memory instead of one page each (on a loaded machine, the first touch of
// a page long untouched costs far more than the write itself).
template <class K, class V, class Hash>
class PersistentMap<K, V, Hash>::Loader {
  using Placed = typename Trie::Placed;
  // Entries up to this size wait for build() to become leaves in trie order.
  static constexpr bool kLeavesInTrieOrder = sizeof(std::pair<K, V>) <= 64;

public:
  Loader() = default;
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;
  ~Loader() {
    for (const Placed& p : placed_) Trie::release(p.leaf);
  }

  void reserve(std::size_t count) {
    placed_.reserve(count);
    if constexpr (kLeavesInTrieOrder) waiting_.reserve(count);
  }

  void add(K&& key, V&& value) {
    const std::uint64_t hash = Hash{}(key);
    // Listed before the leaf is made, so a failing allocation leaks nothing.
    placed_.push_back({Trie::trieOrder(hash), hash, placed_.size(), Slot{0}});
    if constexpr (kLeavesInTrieOrder)
      waiting_.emplace_back(std::move(key), std::move(value));
    else
      placed_.back().leaf = Trie::makeLeaf(hash, std::move(key), std::move(value));
  }

  [[nodiscard]] PersistentMap build() && {
    sortPlaced();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < placed_.size(); ++i) {
      const bool repeatedLater = i + 1 < placed_.size() && placed_[i + 1].hash == placed_[i].hash &&
                                 Trie::keyEqual(keyOf(placed_[i + 1]), keyOf(placed_[i]));
      if (repeatedLater)
        Trie::release(placed_[i].leaf);
      else
        placed_[kept++] = placed_[i];
    }
    placed_.resize(kept);
    if constexpr (kLeavesInTrieOrder) {
      for (Placed& p : placed_) {
        auto& [key, value] = waiting_[p.index];
        p.leaf = Trie::makeLeaf(p.hash, std::move(key), std::move(value));
      }
      waiting_.clear();
    }
    PersistentMap map;
    if (!placed_.empty()) {
      map.root_ = Trie::buildSorted(placed_.data(), placed_.data() + placed_.size(), 0);
      map.size_ = qsizetype(placed_.size());
    }
    placed_.clear();
    return map;
  }

private:
  const K& keyOf(const Placed& p) const {
    if constexpr (kLeavesInTrieOrder)
      return waiting_[p.index].first;
    else
      return Trie::asLeaf(p.leaf)->entry.first;
  }

  // Into trie order, then key order, then the order of adding.
  void sortPlaced() {
    auto less = [this](const Placed& a, const Placed& b) {
      // Equal orders are equal hashes: only then are keys compared.
      if (a.order != b.order) return a.order < b.order;
      const K& keyA = keyOf(a);
      const K& keyB = keyOf(b);
      if (keyA < keyB) return true;
      if (keyB < keyA) return false;
      return a.index < b.index;
    };
    const std::size_t count = placed_.size();
    if (count < 4096) {
      std::sort(placed_.begin(), placed_.end(), less);
      return;
    }
    // Orders are hash bits: one counting pass on their top bits leaves
    // buckets of an entry or two, sorted in place afterwards.
    const int bits = std::min(16, int(std::bit_width(count)) - 1);
    const int shift = 64 - bits;
    std::vector<std::uint32_t> ends((std::size_t{1} << bits) + 1, 0);
    for (const Placed& p : placed_) ++ends[std::size_t(p.order >> shift) + 1];
    for (std::size_t b = 1; b < ends.size(); ++b) ends[b] += ends[b - 1];
    std::vector<Placed> sorted(count);
    for (const Placed& p : placed_) sorted[ends[std::size_t(p.order >> shift)]++] = p;
    // Each bucket now ends where the next begins.
    std::size_t begin = 0;
    for (std::size_t b = 0; b + 1 < ends.size(); ++b) {
      const std::size_t end = ends[b];
      if (end - begin > 1)
        std::sort(sorted.begin() + std::ptrdiff_t(begin), sorted.begin() + std::ptrdiff_t(end), less);
      begin = end;
    }
    placed_.swap(sorted);
  }

  std::vector<Placed> placed_;
  std::vector<std::pair<K, V>> waiting_; // small entries, by their index
};

} // namespace velmora

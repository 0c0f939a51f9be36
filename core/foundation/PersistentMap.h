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
//
// Requirements: K and V copyable; K has == and <; V needs == only for == and
// diff(). Hash is a stateless functor returning std::uint64_t. If allocation
// fails during a write the map keeps its old contents (nodes made so far may
// leak).

#include "core/foundation/PersistentHash.h"
#include "core/foundation/PersistentMapNodes.h"

#include <QtGlobal>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

namespace velmora {

template<class K, class V, class Hash = PersistentHash<K>>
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

  PersistentMap() noexcept = default;
  PersistentMap(const PersistentMap& other) noexcept : root_(other.root_), size_(other.size_) { Trie::retain(root_); }
  PersistentMap(PersistentMap&& other) noexcept
    : root_(std::exchange(other.root_, Slot{0})), size_(std::exchange(other.size_, 0))
  {
  }
  PersistentMap& operator=(const PersistentMap& other) noexcept
  {
    PersistentMap copy(other);
    swap(copy);
    return *this;
  }
  PersistentMap& operator=(PersistentMap&& other) noexcept
  {
    PersistentMap taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~PersistentMap() { Trie::release(root_); }

  void swap(PersistentMap& other) noexcept
  {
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
  // `hash` must be hashOf(key).
  const V* find(const K& key, std::uint64_t hash) const
  {
    const LeafT* leaf = Trie::find(root_, hash, key);
    return leaf ? &leaf->entry.second : nullptr;
  }
  bool contains(const K& key) const { return find(key) != nullptr; }
  V value(const K& key, const V& fallback = V{}) const
  {
    const V* found = find(key);
    return found ? *found : fallback;
  }

  // Inserts or replaces. Both arguments are taken by reference and the key is
  // copied before the value is moved, so `map.set(record.id, std::move(record))`
  // is safe whatever order the arguments are evaluated in.
  void set(const K& key, const V& value) { setCopying(key, V(value), hamt::Growth::exact); }
  void set(const K& key, V&& value) { setCopying(key, std::move(value), hamt::Growth::exact); }

  // Whether the key was present.
  bool remove(const K& key)
  {
    bool found = false;
    const bool owned = root_ && Trie::unique(root_);
    const Slot now = Trie::dissoc(root_, owned, 0, Hash{}(key), key, found);
    if (now != root_) {
      if (!owned)
        Trie::release(root_);
      root_ = now;
    }
    if (found)
      --size_;
    return found;
  }

  const_iterator begin() const { return const_iterator(root_ ? &root_ : nullptr); }
  const_iterator end() const { return const_iterator(); }

  // Calls f(const K&, const V&) for every entry, in iteration order.
  template<class F>
  void forEach(F&& f) const
  {
    auto visit = [&](const LeafT* leaf) { f(leaf->entry.first, leaf->entry.second); };
    Trie::forEachLeaf(root_, visit);
  }
  // The same with each key's stored hash first: f(std::uint64_t hash, const K&,
  // const V&). Saves hashing (and reading) the keys again for other look-ups.
  template<class F>
  void forEachHashed(F&& f) const
  {
    auto visit = [&](const LeafT* leaf) { f(leaf->hash, leaf->entry.first, leaf->entry.second); };
    Trie::forEachLeaf(root_, visit);
  }

  bool operator==(const PersistentMap& other) const
    requires std::equality_comparable<V>
  {
    return size_ == other.size_ && Trie::equal(root_, other.root_);
  }

  // Reports how `after` differs from `before`: onAdded(key, value),
  // onRemoved(key, value), onChanged(key, old, now) for keys in both whose
  // values differ by ==. Shared subtrees are skipped without a look inside.
  template<class A, class R, class C>
  static void diff(const PersistentMap& before, const PersistentMap& after, A&& onAdded, R&& onRemoved, C&& onChanged)
    requires std::equality_comparable<V>
  {
    struct Sink {
      A& onAdded;
      R& onRemoved;
      C& onChanged;
      void added(const LeafT* l) { onAdded(l->entry.first, l->entry.second); }
      void removed(const LeafT* l) { onRemoved(l->entry.first, l->entry.second); }
      void changed(const LeafT* was, const LeafT* is) { onChanged(is->entry.first, was->entry.second, is->entry.second); }
    } sink{onAdded, onRemoved, onChanged};
    Trie::diff(before.root_, after.root_, sink);
  }

  // A builder that starts from this map's entries; this map is left as it is.
  Builder transient() const;

  // A map of these entries built in one pass (the fastest way to load a
  // whole map, e.g. when reading it). A key given more than once keeps its
  // last value, as repeated set() calls would.
  static PersistentMap fromEntries(std::vector<std::pair<K, V>> entries)
  {
    using Placed = typename Trie::Placed;
    std::vector<Placed> placed;
    std::vector<std::uint64_t> hashes;
    placed.reserve(entries.size());
    hashes.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      hashes.push_back(Hash{}(entries[i].first));
      placed.push_back({Trie::trieOrder(hashes[i]), hashes[i], i, 0});
    }
    std::stable_sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
      if (a.order != b.order)
        return a.order < b.order;
      return entries[a.index].first < entries[b.index].first;
    });
    // Equal keys are adjacent and in input order: keep the last of each run.
    std::vector<bool> keep(entries.size(), false);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const bool repeatedLater = i + 1 < placed.size() && placed[i + 1].hash == placed[i].hash &&
                                 Trie::keyEqual(entries[placed[i + 1].index].first, entries[placed[i].index].first);
      if (!repeatedLater) {
        keep[placed[i].index] = true;
        placed[kept++] = placed[i];
      }
    }
    placed.resize(kept);
    // Leaves are made in input order (for a map read from a document: key
    // order, the order it is written back in), then linked into nodes.
    std::vector<Slot> leaves(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (keep[i])
        leaves[i] = Trie::makeLeaf(hashes[i], std::move(entries[i].first), std::move(entries[i].second));
    for (Placed& p : placed)
      p.leaf = leaves[p.index];
    PersistentMap map;
    if (placed.empty())
      return map;
    map.root_ = Trie::buildSorted(placed.data(), placed.data() + placed.size(), 0);
    map.size_ = qsizetype(placed.size());
    return map;
  }

private:
  void setCopying(const K& key, V&& value, hamt::Growth growth)
  {
    K ownKey(key);
    V ownValue(std::move(value));
    setWith(ownKey, ownValue, growth);
  }

  void setWith(K& key, V& value, hamt::Growth growth)
  {
    typename Trie::Edit edit{growth};
    const bool owned = root_ && Trie::unique(root_);
    const std::uint64_t hash = Hash{}(key);
    const Slot now = Trie::assoc(root_, owned, 0, hash, key, value, edit);
    if (now != root_) {
      if (!owned)
        Trie::release(root_);
      root_ = now;
    }
    if (edit.added)
      ++size_;
  }

  Slot root_ = 0;
  qsizetype size_ = 0;
};

// Forward iterator over a map's entries. Holds the path from the root to the
// current leaf, so it is a few hundred bytes: iterate, don't store.
template<class K, class V, class Hash>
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

  const_iterator& operator++()
  {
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
  const_iterator operator++(int)
  {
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

  explicit const_iterator(const Slot* root)
  {
    if (!root)
      return;
    stack_[0] = {root, root + 1};
    depth_ = 1;
    descend(*root);
  }

  void descend(Slot s)
  {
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
template<class K, class V, class Hash>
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

template<class K, class V, class Hash>
typename PersistentMap<K, V, Hash>::Builder PersistentMap<K, V, Hash>::transient() const
{
  return Builder(*this);
}

} // namespace velmora

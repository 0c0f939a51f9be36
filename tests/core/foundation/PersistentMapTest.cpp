/*
 * Checks PersistentMap against plain standard maps that receive the same writes. The typed tests
 * run with four hash functions, from well spread to heavily colliding, because the hash decides
 * the shape of the trie. Most tests make a map by set(), by a Builder or by fromEntries(), copy
 * it, change the copy, and then compare contents, iteration order, equality and diff() with the
 * reference. Copies share structure, so many checks look again at the original after a copy was
 * written, also with copies edited and dropped on other threads. Random sequences use fixed seeds,
 * so a failure repeats.
 */
#include "core/foundation/PersistentMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace velmora;

namespace {

// Hashes for int keys that shape the trie differently.
struct SpreadHash { // the real one
  // Forwards to the default hash, so this shape is the one a map gets when no hash is named.
  std::uint64_t operator()(int key) const { return PersistentHash<int>{}(key); }
};
struct FiveHashes { // big collision nodes right under the root
  // Keys 3, 8 and 13 all hash to 3, so only comparing the keys tells them apart.
  std::uint64_t operator()(int key) const { return std::uint64_t(key % 5); }
};
struct TopBitsOnly { // equal in the low 61 bits: the deepest possible path
  // key % 6 goes into the top three bits and the rest is constant. Keys 1 and 7 share a whole
  // hash, while 1 and 2 differ only at the very top, so a walk that takes low bits first parts
  // them last.
  std::uint64_t operator()(int key) const { return (std::uint64_t(key % 6) << 61) | 0x0123456789ABCDEull; }
};
struct ManyCollisions { // about 300 hashes spread over the trie, ~10 keys each
  std::uint64_t operator()(int key) const { return PersistentHash<int>{}(key % 300); }
};

using ReferenceMap = std::map<int, int>;

// Checked at compile time: generic algorithms may make several passes and keep copies of an
// iterator.
static_assert(std::forward_iterator<PersistentMap<QString, int>::const_iterator>);

// Gives the keys in the order forEach() visits them. The tests compare these lists directly,
// without sorting, because the order itself is part of what is promised.
template <class Map>
std::vector<int> keyOrder(const Map& map) {
  std::vector<int> keys;
  map.forEach([&](int key, int) { keys.push_back(key); });
  return keys;
}

// Builds through the Builder, in whatever order entries iterates. build() is called on an rvalue
// because it gives away what the builder holds.
template <class Map, class Entries>
Map buildFrom(const Entries& entries) {
  typename Map::Builder builder;
  for (const auto& [key, value] : entries) builder.set(key, value);
  return std::move(builder).build();
}

// Everything a map can say about its entries, checked against a reference.
template <class Map, class Entries>
void expectHolds(const Map& map, const Entries& reference) {
  // The ASSERT macros return from this helper only; the calling test goes on after a failure here.
  ASSERT_EQ(map.size(), qsizetype(reference.size()));
  EXPECT_EQ(map.empty(), reference.empty());
  // Catches an entry visited twice, which the size check alone would miss if another entry were
  // skipped in exchange.
  std::set<int> seen;
  for (const auto& [key, value] : map) {
    ASSERT_TRUE(seen.insert(key).second) << "visited twice: " << key;
    auto it = reference.find(key);
    ASSERT_NE(it, reference.end()) << "unexpected key " << key;
    EXPECT_EQ(value, it->second) << key;
  }
  // The other direction: an entry can turn up in iteration and still be out of reach for find(),
  // for example when it sits on the wrong branch.
  for (const auto& [key, value] : reference) {
    const int* found = map.find(key);
    ASSERT_NE(found, nullptr) << "missing key " << key;
    EXPECT_EQ(*found, value) << key;
  }
  // forEach() is a separate way through the map from the iterators used above, so its count is
  // checked as well.
  EXPECT_EQ(keyOrder(map).size(), reference.size());
}

// One line of a diff, in a form both diffs can produce. The side that has no value holds 0: adding
// key 4 with value 2 is {'+', 4, 0, 2}.
struct Change {
  char what; // '+' added, '-' removed, '~' changed
  int key;
  int before;
  int after;
  // Compares the fields in order of declaration, which gives the sort its order; the defaulted
  // form also brings the == that EXPECT_EQ needs.
  friend auto operator<=>(const Change&, const Change&) = default;
};

template <class Map>
std::vector<Change> structuralDiff(const Map& before, const Map& after) {
  std::vector<Change> out;
  Map::diff(
      before, after,
      [&](int k, int v) {
        out.push_back({'+', k, 0, v});
      },
      [&](int k, int v) {
        out.push_back({'-', k, v, 0});
      },
      [&](int k, int was, int now) {
        out.push_back({'~', k, was, now});
      });
  // diff() reports in the order of its own walk, so both lists are sorted before they are
  // compared.
  std::sort(out.begin(), out.end());
  return out;
}

// The yardstick for diff(): the first pass finds removed and changed keys, the second finds added
// ones. A key with the same value on both sides yields nothing.
std::vector<Change> naiveDiff(const ReferenceMap& before, const ReferenceMap& after) {
  std::vector<Change> out;
  for (const auto& [k, v] : before) {
    auto it = after.find(k);
    if (it == after.end())
      out.push_back({'-', k, v, 0});
    else if (it->second != v)
      out.push_back({'~', k, v, it->second});
  }
  for (const auto& [k, v] : after) {
    if (!before.contains(k)) out.push_back({'+', k, 0, v});
  }
  std::sort(out.begin(), out.end());
  return out;
}

template <class Hash>
class PersistentMapShapes : public ::testing::Test {
protected:
  using ShapedMap = PersistentMap<int, int, Hash>;
};
using Hashes = ::testing::Types<SpreadHash, FiveHashes, TopBitsOnly, ManyCollisions>;
// Each TYPED_TEST on this fixture is run once for every hash in the list.
TYPED_TEST_SUITE(PersistentMapShapes, Hashes);

// Mixed random sets, removes and finds agree with std::unordered_map; the map
// also equals one built afresh from the reference (so its shape does not depend
// on history), and every earlier snapshot still holds what it held.
TYPED_TEST(PersistentMapShapes, RandomOperationsAgreeWithUnorderedMap) {
  using Map = typename TestFixture::ShapedMap;
  // The colliding shapes get fewer keys and operations, as their lookups compare many keys: with
  // FiveHashes, 3,000 possible keys mean up to 600 under one hash.
  const bool spread = std::is_same_v<TypeParam, SpreadHash>;
  const int operations = spread ? 200'000 : 40'000;
  const int keyRange = spread ? 20'000 : 3'000;
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> anyKey(0, keyRange - 1);
  std::uniform_int_distribution<int> anyOp(0, 9);

  Map map;
  std::unordered_map<int, int> reference;
  std::vector<std::pair<Map, std::unordered_map<int, int>>> snapshots;
  for (int i = 1; i <= operations; ++i) {
    const int key = anyKey(random);
    // Out of ten, 0 to 4 set, 5 to 7 remove and 8 or 9 look up, so the map grows overall but keys
    // keep disappearing and coming back.
    const int op = anyOp(random);
    if (op < 5) {
      const int value = int(random() % 4); // small range: many sets repeat the current value
      map.set(key, value);
      reference[key] = value;
    } else if (op < 8) {
      // remove() must also tell truthfully whether the key was there; erase() returns 1 or 0 for
      // the same question.
      ASSERT_EQ(map.remove(key), reference.erase(key) == 1) << key;
    } else {
      auto it = reference.find(key);
      const int* found = map.find(key);
      ASSERT_EQ(found != nullptr, it != reference.end()) << key;
      if (found) {
        ASSERT_EQ(*found, it->second);
      }
    }
    // Eight checkpoints, every 25,000 operations for the spread hash and every 5,000 for the
    // others; the last falls on the final operation.
    if (i % (operations / 8) == 0) {
      SCOPED_TRACE(i);
      expectHolds(map, reference);
      // Filled in the unordered_map's order, which has nothing to do with the order of the writes
      // above, so equal key orders show that history left no trace.
      const Map fresh = buildFrom<Map>(reference);
      EXPECT_TRUE(map == fresh);
      EXPECT_EQ(keyOrder(map), keyOrder(fresh));
      snapshots.emplace_back(map, reference);
    }
  }
  // Drain to empty: collapsing all the way back down.
  for (int key = 0; key < keyRange; ++key) ASSERT_EQ(map.remove(key), reference.erase(key) == 1);
  // Both sides are empty by now, so this checks size, iteration and forEach() on a map that was
  // emptied rather than created empty.
  expectHolds(map, reference);
  EXPECT_TRUE(map == Map{});

  // Done after the drain, so that every later write, including the removal of all keys, has had
  // its chance to damage a snapshot.
  for (const auto& [snapshot, held] : snapshots) expectHolds(snapshot, held);
}

// diff() reports exactly what a naive comparison finds, in both directions,
// for edited copies (sharing structure) and for maps built independently.
TYPED_TEST(PersistentMapShapes, StructuralDiffEqualsNaiveDiff) {
  using Map = typename TestFixture::ShapedMap;
  std::mt19937 random(99);
  // Draws until count different keys are present, since repeated keys only overwrite. count must
  // not exceed keyRange or the loop can't end; the calls here ask for at most 2,000 out of 6,000.
  auto randomEntries = [&](int count, int keyRange) {
    ReferenceMap entries;
    while (int(entries.size()) < count) entries[int(random() % unsigned(keyRange))] = int(random() % 3);
    return entries;
  };

  // With 0 edits both lists must be empty; with 3,000 edits over 6,000 possible keys, much of the
  // sharing between base and edited is gone.
  for (int edits : {0, 1, 2, 10, 300, 3000}) {
    SCOPED_TRACE(edits);
    const ReferenceMap baseEntries = randomEntries(2000, 6000);
    const Map base = buildFrom<Map>(baseEntries);

    Map edited = base;
    ReferenceMap editedEntries = baseEntries;
    for (int i = 0; i < edits; ++i) {
      const int key = int(random() % 6000);
      // About a third of the edits remove, often a key that isn't there, and a set may repeat the
      // present value. Neither may appear in the diff.
      if (random() % 3 == 0) {
        edited.remove(key);
        editedEntries.erase(key);
      } else {
        const int value = int(random() % 3);
        edited.set(key, value);
        editedEntries[key] = value;
      }
    }
    EXPECT_EQ(structuralDiff(base, edited), naiveDiff(baseEntries, editedEntries));
    // Swapping the sides must turn additions into removals and swap the old and new values, so
    // each pair is checked both ways.
    EXPECT_EQ(structuralDiff(edited, base), naiveDiff(editedEntries, baseEntries));

    const ReferenceMap otherEntries = randomEntries(1500 + edits % 1000, 6000);
    const Map other = buildFrom<Map>(otherEntries);
    EXPECT_EQ(structuralDiff(base, other), naiveDiff(baseEntries, otherEntries));
    EXPECT_EQ(structuralDiff(other, edited), naiveDiff(otherEntries, editedEntries));
    // Against an empty map every entry is an addition, and the other way round every entry is a
    // removal.
    EXPECT_EQ(structuralDiff(Map{}, other), naiveDiff({}, otherEntries));
    EXPECT_EQ(structuralDiff(other, Map{}), naiveDiff(otherEntries, {}));
  }
}

// Equality and iteration order depend only on the entries, never on the order
// of insertion or on keys that came and went.
TYPED_TEST(PersistentMapShapes, EqualityAndOrderIgnoreHistory) {
  using Map = typename TestFixture::ShapedMap;
  std::mt19937 random(7);
  std::vector<int> keys(1500);
  std::iota(keys.begin(), keys.end(), 0);

  // Detour keys start at 100,000, far above the real keys 0 to 1,499, so removing them can't take
  // a real entry along.
  auto insertInOrder = [&](const std::vector<int>& order, bool withDetours) {
    Map map;
    for (int key : order) {
      if (withDetours) map.set(key + 100'000, 1); // removed again below
      map.set(key, key * 7);
    }
    if (withDetours) {
      for (int key : order) map.remove(key + 100'000);
    }
    return map;
  };
  const Map first = insertInOrder(keys, false);
  std::shuffle(keys.begin(), keys.end(), random);
  const Map shuffled = insertInOrder(keys, true);
  std::shuffle(keys.begin(), keys.end(), random);
  typename Map::Builder builder;
  for (int key : keys) builder.set(key, key * 7);
  const Map built = std::move(builder).build();

  EXPECT_TRUE(first == shuffled);
  EXPECT_TRUE(first == built);
  EXPECT_EQ(keyOrder(first), keyOrder(shuffled));
  EXPECT_EQ(keyOrder(first), keyOrder(built));
  std::vector<int> iterated;
  // Walks with explicit iterators to show that they give the same order as forEach(), on a map
  // made by the builder.
  for (auto it = built.begin(); it != built.end(); ++it) iterated.push_back(it->first);
  EXPECT_EQ(iterated, keyOrder(first));

  // Three near misses: one differing value, one key less and one key more. Values are key * 7 and
  // thus never negative, so -1 is sure to differ, and -5 lies outside the keys in use.
  Map otherValue = shuffled;
  otherValue.set(keys[0], -1);
  Map missing = shuffled;
  missing.remove(keys[1]);
  Map extra = shuffled;
  extra.set(-5, 0);
  EXPECT_FALSE(first == otherValue);
  EXPECT_FALSE(first == missing);
  EXPECT_FALSE(first == extra);
  EXPECT_FALSE(missing == Map{});
}

// A value whose comparisons are counted.
struct Counted {
  // The counter is reached through a pointer so that all copies of a value add to the same count.
  // operator== follows the left operand's pointer without a check, so a compared value must have
  // one.
  int value = 0;
  int* comparisons = nullptr;
  bool operator==(const Counted& other) const {
    ++*comparisons;
    return value == other.value;
  }
};

// == and diff() do not look at entries the two maps share.
TEST(PersistentMap, ComparingWithAnEditedCopySkipsSharedEntries) {
  int comparisons = 0;
  PersistentMap<int, Counted>::Builder builder;
  for (int key = 0; key < 20'000; ++key) builder.set(key, {key, &comparisons});
  const auto base = std::move(builder).build();

  auto copy = base;
  copy.set(77, {-1, &comparisons});
  copy.set(77, {77, &comparisons}); // equal again, in a new leaf
  // Starts again from zero so that comparisons made by the set() calls above don't count.
  comparisons = 0;
  EXPECT_TRUE(base == copy);
  EXPECT_EQ(comparisons, 1); // only key 77's new leaf

  copy.set(500, {-2, &comparisons});
  comparisons = 0;
  int changed = 0;
  // Stands in for both the added and the removed callback: the two maps have the same keys, so
  // either call is a failure.
  auto unexpected = [](int, const Counted&) { ADD_FAILURE(); };
  PersistentMap<int, Counted>::diff(base, copy, unexpected, unexpected,
                                    [&](int key, const Counted& was, const Counted& now) {
                                      ++changed;
                                      EXPECT_EQ(key, 500);
                                      EXPECT_EQ(was.value, 500);
                                      EXPECT_EQ(now.value, -2);
                                    });
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(comparisons, 2); // keys 77 (a new leaf, equal value) and 500
}

// A named write that changes the map and its reference alike. apply is a plain function pointer,
// so the lambdas given for it can't capture anything.
struct Write {
  const char* name;
  void (*apply)(PersistentMap<int, int>&, std::map<int, int>&);
};

class PersistentMapCopies : public ::testing::TestWithParam<std::tuple<int, Write>> {};

// Takes the map by value, so the caller's map is yet another holder of the same structure while
// the copies are written.
void expectCopiesLeaveTheOriginal(PersistentMap<int, int> original, const std::map<int, int>& entries,
                                  const Write& write) {
  for (int round = 0; round < 2; ++round) { // the second round writes where the first already copied
    auto copy = original;
    std::map<int, int> expected = entries;
    write.apply(copy, expected);
    // Applied twice on purpose: the second write meets a copy that already has some structure of
    // its own next to what it still shares.
    write.apply(copy, expected);
    expectHolds(copy, expected);
    expectHolds(original, entries);
  }
  // The same demand on a builder started from the map. Key 1 is new and key 0 is present for every
  // size; key 3 is new for size 1 and replaced for the larger sizes.
  auto builder = original.transient();
  builder.set(1, 1);
  builder.remove(0);
  builder.set(3, 99);
  auto built = std::move(builder).build();
  EXPECT_EQ(built.value(3), 99);
  expectHolds(original, entries);
}

// Writing to a copy (or to a builder made from it) leaves the original as it
// was, whatever the map's size, whatever the write, and whether the original
// was built by writes or loaded in one pass.
TEST_P(PersistentMapCopies, WritesToACopyLeaveTheOriginal) {
  const auto& [size, write] = GetParam();
  std::map<int, int> entries;
  // Keys are multiples of 3 and key 0 holds 0. The writes below depend on this: key 1 is absent,
  // key 0 is present, and setting 0 to 0 changes nothing.
  for (int key = 0; key < size; ++key) entries[key * 3] = key;
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "built");
    // fromEntries() gets the whole list in one call, while buildFrom() writes one entry after
    // another.
    expectCopiesLeaveTheOriginal(loaded ? PersistentMap<int, int>::fromEntries({entries.begin(), entries.end()})
                                        : buildFrom<PersistentMap<int, int>>(entries),
                                 entries, write);
  }
}

// Four sizes times six writes make 24 tests, from a single entry up to a deep map.
INSTANTIATE_TEST_SUITE_P(Writes, PersistentMapCopies,
                         ::testing::Combine(::testing::Values(1, 2, 40, 5000), ::testing::Values(
                                                                                   Write{"insert",
                                                                                         [](auto& m, auto& e) {
                                                                                           // The key is always new. With one entry it is 1 * 3
                                                                                           // + 1 = 4, and on the second application, with two
                                                                                           // entries, it is 7; neither is a multiple of 3.
                                                                                           m.set(int(e.size()) * 3 + 1,
                                                                                                 5);
                                                                                           // The index is worked out before the entry is
                                                                                           // inserted, so it uses the same size as the line
                                                                                           // above and gives the same key.
                                                                                           e[int(e.size()) * 3 + 1] = 5;
                                                                                         }},
                                                                                   Write{"replace",
                                                                                         [](auto& m, auto& e) {
                                                                                           m.set(0, -8);
                                                                                           e[0] = -8;
                                                                                         }},
                                                                                   Write{"sameValue",
                                                                                         [](auto& m, auto&) {
                                                                                           // The reference is left alone because key 0 already
                                                                                           // holds 0 and the contents must not change.
                                                                                           m.set(0, 0);
                                                                                         }},
                                                                                   Write{"remove",
                                                                                         [](auto& m, auto& e) {
                                                                                           // With a size of 1 the first application empties the
                                                                                           // map, so the second has nothing left to remove.
                                                                                           if (!e.empty()) {
                                                                                             EXPECT_TRUE(m.remove(
                                                                                                 e.begin()->first));
                                                                                             e.erase(e.begin());
                                                                                           }
                                                                                         }},
                                                                                   Write{"removeAbsent",
                                                                                         [](auto& m, auto&) {
                                                                                           EXPECT_FALSE(m.remove(1));
                                                                                         }},
                                                                                   Write{"removeAll",
                                                                                         [](auto& m, auto& e) {
                                                                                           for (const auto& [k, v] :
                                                                                                std::map(e))
                                                                                             m.remove(k);
                                                                                           // Leaves both sides empty, so the second application
                                                                                           // loops over nothing and the copy must still pass as
                                                                                           // an empty map.
                                                                                           e.clear();
                                                                                         }})),
                         [](const auto& test) {
                           // Gives names such as insert1 or removeAll5000. GoogleTest wants them
                           // unique and made of letters, digits and underscores, which limits what
                           // Write::name may contain.
                           return std::get<1>(test.param).name + std::to_string(std::get<0>(test.param));
                         });

// Snapshots handed to other threads: each edits and drops its own copies
// while the original is read; reference counts must hold up.
TEST(PersistentMap, CopiesEditedOnOtherThreadsLeaveTheOriginal) {
  std::map<int, int> entries;
  for (int key = 0; key < 4000; ++key) entries[key] = key;
  const auto original = buildFrom<PersistentMap<int, int>>(entries);
  std::vector<std::thread> threads;
  // One slot for each thread, which only that thread writes, so counting needs no lock; the slots
  // are read after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        // Copying from several threads at once only reads original, but all the copies raise and
        // lower the same reference counts.
        auto copy = original;
        for (int i = 0; i < 40; ++i) {
          copy.set((round * 40 + i * 13 + t) % 5000, -t);
          copy.remove((i * 7 + t) % 4000);
        }
        // Reads keys that the threads remove from their copies. With t = 1 and round = 6 this is
        // key 7, which thread 0 removes at i = 1; a removal reaching the original would give -1
        // here.
        if (original.value(t + round, -1) != t + round) ++failures[std::size_t(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  expectHolds(original, entries);
}

// The last holder of a shared map frees its nodes on whichever thread lets
// go last, after the others have read them: the count's release and acquire
// must order those reads before the free.
TEST(PersistentMap, TheLastHolderOnAnyThreadFreesWhatTheOthersRead) {
  std::map<int, int> entries;
  for (int key = 0; key < 2000; ++key) entries[key] = key;
  for (int round = 0; round < 20; ++round) {
    PersistentMap<QString, int> shared;
    for (const auto& [key, value] : entries) shared.set(QString::number(key), value);
    std::vector<std::thread> threads;
    std::vector<long> sums(4, 0);
    for (std::size_t t = 0; t < sums.size(); ++t) {
      // The copy is made on this thread while the closure is built, before the new thread starts.
      // The lambda is mutable so that its body can give the copy up.
      threads.emplace_back([copy = shared, &sums, t]() mutable {
        copy.forEach([&](const QString& key, int value) { sums[t] += key.size() + value; });
        // Lets go inside the thread's own body, right after the reading, so that the four releases
        // fall close together.
        copy = {};
      });
    }
    // This thread gives up its hold while the others may still be reading, so the nodes must live
    // until the slowest holder is done.
    shared = {};
    for (auto& thread : threads) thread.join();
    // Each thread adds up key lengths and values; the sums are compared with one another, so a
    // thread that read freed or changed nodes would probably stand out.
    EXPECT_EQ(sums, std::vector<long>(4, sums[0]));
  }
}

TEST(PersistentMap, LookupsAndRemovalOnSmallMaps) {
  PersistentMap<QString, QString> map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find(QStringLiteral("a")), nullptr);
  EXPECT_FALSE(map.remove(QStringLiteral("a")));
  // Iterating an empty map must end at once, without looking at a root.
  EXPECT_EQ(map.begin(), map.end());

  map.set(QStringLiteral("a"), QStringLiteral("1"));
  map.set(QStringLiteral("b"), QStringLiteral("2"));
  // Writing to a present key replaces its value, so the size stays at 2.
  map.set(QStringLiteral("a"), QStringLiteral("3"));
  EXPECT_EQ(map.size(), 2);
  EXPECT_TRUE(map.contains(QStringLiteral("b")));
  EXPECT_FALSE(map.contains(QStringLiteral("c")));
  EXPECT_EQ(map.value(QStringLiteral("a")), QStringLiteral("3"));
  // An absent key gives a default-constructed value unless the caller names a fallback, as the
  // next line does. Only find() and contains() can tell absent from stored-but-empty.
  EXPECT_EQ(map.value(QStringLiteral("c")), QString());
  EXPECT_EQ(map.value(QStringLiteral("c"), QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_TRUE(map.remove(QStringLiteral("a")));
  EXPECT_FALSE(map.remove(QStringLiteral("a")));
  EXPECT_EQ(map.size(), 1);
  EXPECT_EQ(std::next(map.begin()), map.end());
  EXPECT_EQ(map.begin()->second, QStringLiteral("2"));
}

// The hashes are part of the iteration order every process sees: pinned.
TEST(PersistentMap, HashesAreFixedAcrossRuns) {
  EXPECT_EQ(PersistentHash<QString>{}(QString()), 0xAC6E59AC017BCB9Cull);
  EXPECT_EQ(PersistentHash<QString>{}(QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301")), 0x7B33CF426D21F799ull);
  EXPECT_EQ(PersistentHash<std::string>{}(std::string("abc")), 0x7AE0824290415D28ull);
  EXPECT_EQ(PersistentHash<int>{}(42), 0x2C581469CB0B0B78ull);
  // The same number hashes alike as int and as int64_t, so the width of the key type doesn't alter
  // the order for this value.
  EXPECT_EQ(PersistentHash<std::int64_t>{}(42), PersistentHash<int>{}(42));
  EXPECT_NE(PersistentHash<QString>{}(QStringLiteral("ab")), PersistentHash<QString>{}(QStringLiteral("ba")));
  // A trailing NUL must count: "a" and "a" plus NUL fill a zero-padded word alike, so it is the
  // length in the hash that separates them.
  EXPECT_NE(PersistentHash<QString>{}(QStringLiteral("a")), PersistentHash<QString>{}(QString(QChar(u'a')) + QChar(0)));
}

QString fakeUuid(std::mt19937_64& random) {
  const std::uint64_t high = random();
  const std::uint64_t low = random();
  // Padded to 16 digits each, since QString::number drops leading zeros and the cuts below rely on
  // exactly 32 digits. The result has groups of 8, 4, 4, 4 and 12.
  QString hex = QString::number(high, 16).rightJustified(16, u'0') + QString::number(low, 16).rightJustified(16, u'0');
  hex = hex.toUpper();
  return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

// Owns a string and a vector, so a value that is copied, moved or freed wrongly is more likely to
// show than with a plain int.
struct Record {
  QString title;
  std::vector<int> marks;
  double modified = 0;
  friend bool operator==(const Record&, const Record&) = default;
};

// The builder gives the same map as one write at a time, and is done after
// build(): writing to it again never reaches the map it built.
TEST(PersistentMap, BuilderMatchesSetAndLetsGoOfItsMap) {
  std::mt19937_64 random(5);
  std::vector<std::pair<QString, Record>> entries;
  for (int i = 0; i < 10'000; ++i)
    entries.push_back({fakeUuid(random), Record{QString::number(i), {i, i + 1}, double(i)}});

  PersistentMap<QString, Record> oneByOne;
  PersistentMap<QString, Record>::Builder builder;
  for (const auto& [key, record] : entries) {
    oneByOne.set(key, record);
    builder.set(key, record);
  }
  // Removing an entry and putting it back must leave the builder equal to oneByOne, which never
  // lost it.
  builder.remove(entries[0].first);
  builder.set(entries[0].first, entries[0].second);
  EXPECT_EQ(builder.size(), 10'000);
  // A builder can be read between writes, before build() is called.
  EXPECT_EQ(*builder.find(entries[1].first), entries[1].second);

  const auto built = std::move(builder).build();
  EXPECT_TRUE(built == oneByOne);
  // Deliberately used after the move: build() leaves the builder empty and ready for new writes.
  EXPECT_EQ(builder.size(), 0);
  // Writes under a key that built holds too. If the builder still shared nodes with it, the title
  // would read "later" instead of "2".
  builder.set(entries[2].first, Record{QStringLiteral("later"), {}, 0});
  EXPECT_EQ(built.value(entries[2].first).title, QStringLiteral("2"));

  for (const auto& [key, record] : entries) ASSERT_EQ(built.value(key), record) << key.toStdString();
}

} // namespace

namespace {

struct NamedRecord {
  QString id;
  int n = 0;
  friend bool operator==(const NamedRecord&, const NamedRecord&) = default;
};

// `map.set(record.id, std::move(record))` must store under the record's id,
// whichever argument the compiler evaluates first.
TEST(PersistentMap, SettingARecordUnderItsOwnMovedIdKeepsTheKey) {
  velmora::PersistentMap<QString, NamedRecord> map;
  velmora::PersistentMap<QString, NamedRecord>::Builder builder;
  for (int i = 0; i < 3; ++i) {
    NamedRecord a{QString::number(i), i};
    // The key refers into the record that the same call moves from, and C++ doesn't fix which
    // argument is set up first. A key read after the move could be empty, and the three records
    // would then fall together under one key.
    map.set(a.id, std::move(a));
    NamedRecord b{QString::number(i), i};
    builder.set(b.id, std::move(b));
  }
  const auto built = std::move(builder).build();
  // Both ways of writing are checked, by size, by key and by the id inside the record, as the move
  // must lose neither the key nor the field.
  for (const auto* m : std::array<const velmora::PersistentMap<QString, NamedRecord>*, 2>{&map, &built}) {
    ASSERT_EQ(m->size(), 3);
    ASSERT_NE(m->find(QStringLiteral("2")), nullptr);
    EXPECT_EQ(m->find(QStringLiteral("2"))->id, QStringLiteral("2"));
  }
}

} // namespace

namespace {

// Building from a complete list of entries gives exactly the map that
// repeated set() calls give: the same shape (so == and diff compare node by
// node), the same iteration order, the last value of a repeated key.
TYPED_TEST(PersistentMapShapes, FromEntriesEqualsRepeatedSets) {
  using Map = typename TestFixture::ShapedMap;
  std::mt19937 random(99);
  for (int size : {0, 1, 2, 17, 300, 5000}) {
    std::vector<std::pair<int, int>> entries;
    // Drawing from 0 to twice the size makes repeated keys likely in the larger lists. Values are
    // positions, so the last value of a repeated key is also its highest.
    std::uniform_int_distribution<int> anyKey(0, std::max(1, size * 2));
    for (int i = 0; i < size; ++i) entries.emplace_back(anyKey(random), i);
    Map bySet;
    for (const auto& [k, v] : entries) bySet.set(k, v);
    const Map built = Map::fromEntries(entries);
    EXPECT_EQ(built.size(), bySet.size());
    EXPECT_TRUE(built == bySet);
    EXPECT_EQ(keyOrder(built), keyOrder(bySet));
    // Compares the two maps with each other and not with v, because a later entry with the same
    // key may have replaced v.
    for (const auto& [k, v] : entries) ASSERT_EQ(*built.find(k), *bySet.find(k));
    // One counter for additions, removals and changes, since any report at all means that the two
    // maps differ.
    int differences = 0;
    Map::diff(
        bySet, built, [&](int, int) { ++differences; }, [&](int, int) { ++differences; },
        [&](int, int, int) { ++differences; });
    EXPECT_EQ(differences, 0);
  }
}

} // namespace

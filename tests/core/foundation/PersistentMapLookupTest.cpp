// The look-up paths of PersistentMap that callers use to hash a key once:
// hashOf(), find(key, hash), forEachHashed() and its split into runs,
// forEachHashedInPart(); the walk behind forEach(),
// which hands leaves on a few steps after reaching them; and the word-at-a-time
// string hash, which must give the same values as assembling each word.
#include "core/foundation/PersistentMap.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// Every key of a map shares one hash, so all entries sit in collision nodes
// and are told apart by key comparison alone.
struct OneHash {
  std::uint64_t operator()(const QString&) const { return 7; }
};

QString key(int i) {
  return QStringLiteral("%1-block").arg(i, 6, 10, QLatin1Char('0'));
}

template <class Map>
void expectConsistentWalks(const Map& map, int size) {
  std::vector<QString> iterated;
  for (const auto& [k, v] : map) iterated.push_back(k);
  std::vector<QString> visited;
  map.forEach([&](const QString& k, int) { visited.push_back(k); });
  std::vector<QString> hashed;
  map.forEachHashed([&](std::uint64_t hash, const QString& k, int) {
    EXPECT_EQ(hash, Map::hashOf(k));
    hashed.push_back(k);
  });
  EXPECT_EQ(visited, iterated) << size;
  EXPECT_EQ(hashed, iterated) << size;
  EXPECT_EQ(int(iterated.size()), size);
}

TEST(PersistentMapLookup, WalksVisitEveryEntryInIterationOrder) {
  // Sizes around the walk's look-ahead distance, and a deep map.
  for (int size : {0, 1, 2, 7, 8, 9, 15, 16, 17, 40, 5000}) {
    PersistentMap<QString, int> spread;
    PersistentMap<QString, int, OneHash> colliding;
    for (int i = 0; i < size; ++i) {
      spread.set(key(i), i);
      if (i < 200) colliding.set(key(i), i);
    }
    expectConsistentWalks(spread, size);
    expectConsistentWalks(colliding, std::min(size, 200));
  }
}

TEST(PersistentMapLookup, PartsTogetherMakeTheWholeWalkInOrder) {
  // Empty, a lone leaf, a root of two children, and maps whose root is full;
  // part counts below, at and above the root's sixteen children.
  for (int size : {0, 1, 2, 3, 40, 5000}) {
    PersistentMap<QString, int> spread;
    PersistentMap<QString, int, OneHash> colliding;
    for (int i = 0; i < size; ++i) {
      spread.set(key(i), i);
      if (i < 50) colliding.set(key(i), i);
    }
    auto expectParts = [&](const auto& map, std::size_t parts) {
      std::vector<std::pair<std::uint64_t, QString>> whole;
      map.forEachHashed([&](std::uint64_t hash, const QString& k, int) { whole.emplace_back(hash, k); });
      std::vector<std::pair<std::uint64_t, QString>> joined;
      for (std::size_t part = 0; part < parts; ++part)
        map.forEachHashedInPart(part, parts,
                                [&](std::uint64_t hash, const QString& k, int) { joined.emplace_back(hash, k); });
      EXPECT_EQ(joined, whole) << "size " << size << ", " << parts << " parts";
    };
    for (std::size_t parts : {1, 2, 3, 4, 15, 16, 17, 40}) {
      expectParts(spread, parts);
      expectParts(colliding, parts);
    }
  }
}

TEST(PersistentMapLookup, FindWithAGivenHashMatchesFind) {
  PersistentMap<QString, int> spread;
  PersistentMap<QString, int, OneHash> colliding;
  for (int i = 0; i < 300; ++i) {
    spread.set(key(i), i);
    colliding.set(key(i), i);
  }
  for (int i = -5; i < 305; ++i) {
    // A key with its own buffer, equal in content to the stored one.
    const QString probe = QString(key(i).constData(), key(i).size());
    const int* found = spread.find(probe, spread.hashOf(probe));
    EXPECT_EQ(found, spread.find(probe)) << i;
    EXPECT_EQ(found != nullptr, i >= 0 && i < 300) << i;
    if (found) {
      EXPECT_EQ(*found, i);
    }
    const int* inCollision = colliding.find(probe, colliding.hashOf(probe));
    EXPECT_EQ(inCollision ? *inCollision : -1, i >= 0 && i < 300 ? i : -1) << i;
  }
  // Same length and hash bucket, different units; and the empty key.
  EXPECT_EQ(colliding.find(QStringLiteral("000001-blocK"), 7), nullptr);
  EXPECT_EQ(colliding.find(QString(), 7), nullptr);
  colliding.set(QString(), -1);
  ASSERT_NE(colliding.find(QStringLiteral(""), 7), nullptr);
  EXPECT_EQ(*colliding.find(QStringLiteral(""), 7), -1);
}

// Many keys looked up side by side find what each find() finds: present and
// missing keys mixed, repeated, past one group of side-by-side walks, in maps
// that end in leaves at many depths and in collision nodes, and in an empty
// map; an edited copy answers from its own entries.
TEST(PersistentMapLookup, KeysLookedUpTogetherFindWhatEachFindFinds) {
  for (int size : {0, 1, 2, 17, 300, 5000}) {
    PersistentMap<QString, int> spread;
    PersistentMap<QString, int, OneHash> colliding;
    for (int i = 0; i < size; ++i) {
      spread.set(key(i), i);
      if (i < 40) colliding.set(key(i), i);
    }
    std::vector<QString> keys;
    for (int i = -3; i < size + 3; i += (size > 300 ? 7 : 1))
      keys.push_back(QString(key(i).constData(), key(i).size()));
    keys.push_back(key(0));
    keys.push_back(QString());
    const auto expectEach = [&](const auto& map, const char* which) {
      for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(16), std::size_t(17), keys.size()}) {
        const std::span<const QString> asked(keys.data(), std::min(count, keys.size()));
        std::vector<const int*> found = {nullptr, nullptr};
        map.findEach(asked, found);
        ASSERT_EQ(found.size(), asked.size()) << which << " " << size;
        for (std::size_t i = 0; i < asked.size(); ++i)
          EXPECT_EQ(found[i], map.find(asked[i])) << which << " " << size << " " << asked[i].toStdString();
      }
    };
    expectEach(spread, "spread");
    expectEach(colliding, "colliding");
    PersistentMap<QString, int> edited = spread;
    edited.set(key(1), -1);
    edited.remove(key(2));
    std::vector<const int*> found;
    const std::vector<QString> asked = {key(1), key(2), key(3)};
    edited.findEach(asked, found);
    ASSERT_NE(found[0], nullptr);
    EXPECT_EQ(*found[0], -1);
    EXPECT_EQ(found[1], nullptr);
    EXPECT_EQ(found[2] ? *found[2] : -2, size > 3 ? 3 : -2);
  }
}

// The hash as specified: the length, then each group of units assembled into
// a word, low unit in the low bits.
template <class Unit>
std::uint64_t assembledHash(const Unit* data, std::size_t count) {
  constexpr std::size_t bits = sizeof(Unit) * 8;
  constexpr std::size_t perWord = 64 / bits;
  std::uint64_t h = hashing::step(hashing::kSeed, count);
  for (std::size_t i = 0; i < count; i += perWord) {
    std::uint64_t word = 0;
    for (std::size_t j = 0; j < perWord && i + j < count; ++j) word |= std::uint64_t(data[i + j]) << (j * bits);
    h = hashing::step(h, word);
  }
  return hashing::finish(h);
}

TEST(PersistentMapLookup, StringHashesEqualTheWordByWordDefinition) {
  std::u16string wide;
  std::string narrow;
  for (int length = 0; length <= 40; ++length) {
    EXPECT_EQ(hashing::units(wide.data(), wide.size()), assembledHash(wide.data(), wide.size())) << length;
    const auto* bytes = reinterpret_cast<const unsigned char*>(narrow.data());
    EXPECT_EQ(hashing::units(bytes, narrow.size()), assembledHash(bytes, narrow.size())) << length;
    wide.push_back(char16_t(0xD7FF - 977 * length));
    narrow.push_back(char(0xF0 - 7 * length));
  }
  // Unaligned starts read the same units.
  const std::u16string text = u"x3F2504E0-4F89-41D3-9A0C-0305E82C3301";
  EXPECT_EQ(hashing::units(text.data() + 1, text.size() - 1), assembledHash(text.data() + 1, text.size() - 1));
  EXPECT_EQ(PersistentHash<QString>{}(QString::fromStdU16String(text.substr(1))),
            assembledHash(text.data() + 1, text.size() - 1));
}

} // namespace

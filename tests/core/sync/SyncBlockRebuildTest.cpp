// Resolving one block's versions patches the library instead of rebuilding
// it: over generated libraries and every kind of change to a block's value
// (text, kind, links added and removed, a deletion), the patch gives the
// same library and the same baseline as the whole rebuild.
#include "core/sync/SyncBlockRebuild.h"
#include "bench/support/LibraryGenerator.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace velmora;
using namespace velmora::SyncProjection;

namespace {

struct Settled {
  Collection library;
  SyncReplica replica;
};

// A generated library as a synced device holds it: captured, uploaded and
// rebuilt from its values.
Settled settledLibrary(std::uint64_t seed) {
  LibraryShape shape;
  shape.thoughts = 40;
  shape.blocks = 500;
  shape.workspaces = 3;
  shape.cardsPerWorkspace = 6;
  shape.firstThoughtBlocks = 30;
  shape.seed = seed;
  const Collection generated = generateLibrary(shape);
  SyncReplica replica =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("account")}, QStringLiteral("HERE"));
  EXPECT_TRUE(replica.capture(generated, nullptr));
  replica.pending = {};
  auto rebuilt = replica.project(generated);
  EXPECT_TRUE(rebuilt.has_value());
  return {rebuilt ? std::move(*rebuilt) : Collection(), std::move(replica)};
}

// A mark that links the block to a thought of the library.
TextMark thoughtLink(const QString& thoughtID, qsizetype textLength) {
  TextMark mark;
  mark.start = 0;
  mark.length = std::max<qsizetype>(1, textLength);
  mark.link = QStringLiteral("velmora://thought/") + thoughtID;
  return mark;
}

struct Change {
  const char* name;
  // The block's new value, from the one it has; none is a deletion.
  std::function<std::optional<Block>(Block, const Collection&)> apply;
};

const Change kChanges[] = {
    {"text",
     [](Block b, const Collection&) -> std::optional<Block> { return (b.text += QStringLiteral(" (laptop)"), b); }},
    {"to a to-do",
     [](Block b, const Collection&) -> std::optional<Block> {
       b.kind = BlockKind::todo;
       return b;
     }},
    {"to a paragraph",
     [](Block b, const Collection&) -> std::optional<Block> {
       b.kind = BlockKind::paragraph;
       return b;
     }},
    {"links removed",
     [](Block b, const Collection&) -> std::optional<Block> {
       b.marks.clear();
       return b;
     }},
    {"a thought link added",
     [](Block b, const Collection& library) -> std::optional<Block> {
       if (b.text.isEmpty()) b.text = QStringLiteral("see");
       b.marks = {thoughtLink(generatedThoughtID(7), b.text.size())};
       (void)library;
       return b;
     }},
    {"deleted", [](Block, const Collection&) -> std::optional<Block> { return std::nullopt; }},
};

// The replica after this device and another wrote the key without seeing
// each other's version (two versions, neither superseding the other), and
// the library rebuilt from it as a receive leaves it.
Settled withConflict(const Settled& settled, const QString& key, const std::optional<QString>& ours,
                     const std::optional<QString>& theirs) {
  SyncReplica here = settled.replica;
  EXPECT_TRUE(here.write(key, ours, true));
  SyncReplica there = settled.replica;
  there.peerID = QStringLiteral("LAPTOP");
  there.counter = 0;
  EXPECT_TRUE(there.write(key, theirs, true));
  auto held = joined(*here.records.find(key), *there.records.find(key));
  EXPECT_TRUE(held.has_value());
  if (held) here.records.set(key, std::move(*held));
  auto rebuilt = here.project(settled.library);
  EXPECT_TRUE(rebuilt.has_value());
  return {rebuilt ? std::move(*rebuilt) : Collection(), std::move(here)};
}

TEST(SyncBlockRebuild, KeepingEitherVersionPatchesToTheWholeRebuild) {
  int patchedCount = 0;
  int cases = 0;
  for (const std::uint64_t seed : {11u, 12u, 13u}) {
    const Settled settled = settledLibrary(seed);
    std::vector<QString> ids;
    settled.library.blocks.forEach([&](const QString& id, const Block&) { ids.push_back(id); });
    std::sort(ids.begin(), ids.end());
    std::mt19937_64 random(seed);
    std::shuffle(ids.begin(), ids.end(), random);
    ids.resize(std::min<std::size_t>(ids.size(), 16));

    for (const QString& id : ids) {
      const QString key = blockKey(id);
      const std::optional<QString> ours = visibleValue(settled.replica, key);
      ASSERT_TRUE(ours.has_value()) << id.toStdString();
      const Block current = decode<Block>(*ours).value();
      for (const Change& change : kChanges) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", block " << id.toStdString() << ", " << change.name);
        const std::optional<Block> theirs = change.apply(current, settled.library);
        std::optional<QString> theirText;
        if (theirs) theirText = encode(*theirs).value();
        const Settled conflicted = withConflict(settled, key, ours, theirText);
        ASSERT_EQ(conflicted.replica.records.find(key)->versions.size(), 2u);
        for (const std::optional<QString>& kept : {ours, theirText}) {
          SyncReplica whole = conflicted.replica;
          ASSERT_TRUE(whole.write(key, kept, true));
          SyncReplica patched = whole;
          auto expected = whole.project(conflicted.library);
          auto actual = projectBlockChange(patched, conflicted.library, id);
          ASSERT_EQ(expected.has_value(), actual.has_value());
          if (!expected) continue;
          EXPECT_TRUE(*actual == *expected);
          EXPECT_TRUE(actual->connections == expected->connections);
          EXPECT_TRUE(actual->blocks == expected->blocks);
          EXPECT_TRUE(patched == whole);
          ++cases;
          if (collectionAfterBlockChange(conflicted.library, whole, id)) ++patchedCount;
        }
      }
    }
  }
  // The block is present before each resolution here (this device's version
  // is the one shown), so every case, a deletion included, takes the patch.
  EXPECT_EQ(patchedCount, cases);
  EXPECT_GT(cases, 500);
}

// Deleting each block of a library in turn, wherever it stands (listed,
// trashed among its thought's blocks, unplaced, linking to thoughts), and
// bringing it back.
TEST(SyncBlockRebuild, DeletingAnyBlockPatchesToTheWholeRebuild) {
  const Settled settled = settledLibrary(31);
  int trashed = 0;
  settled.library.blocks.forEach([&](const QString& id, const Block&) {
    SCOPED_TRACE(id.toStdString());
    if (settled.library.trashBlocks.contains(id)) ++trashed;
    SyncReplica whole = settled.replica;
    ASSERT_TRUE(whole.write(blockKey(id), std::nullopt, true));
    SyncReplica patched = whole;
    auto expected = whole.project(settled.library);
    ASSERT_TRUE(expected.has_value());
    ASSERT_TRUE(collectionAfterBlockChange(settled.library, whole, id));
    auto actual = projectBlockChange(patched, settled.library, id);
    ASSERT_TRUE(actual.has_value());
    EXPECT_TRUE(actual->thoughts == expected->thoughts);
    EXPECT_TRUE(actual->blockLocations == expected->blockLocations);
    EXPECT_TRUE(actual->connections == expected->connections);
    EXPECT_TRUE(*actual == *expected);
    EXPECT_TRUE(patched == whole);

    // And back again, over the library without it.
    SyncReplica wholeBack = whole;
    ASSERT_TRUE(wholeBack.write(blockKey(id), visibleValue(settled.replica, blockKey(id)), true));
    SyncReplica patchedBack = wholeBack;
    auto expectedBack = wholeBack.project(*expected);
    ASSERT_TRUE(expectedBack.has_value());
    ASSERT_TRUE(collectionAfterBlockChange(*expected, wholeBack, id));
    auto actualBack = projectBlockChange(patchedBack, *expected, id);
    ASSERT_TRUE(actualBack.has_value());
    EXPECT_TRUE(actualBack->thoughts == expectedBack->thoughts);
    EXPECT_TRUE(actualBack->blockLocations == expectedBack->blockLocations);
    EXPECT_TRUE(actualBack->blocks == expectedBack->blocks);
    EXPECT_TRUE(*actualBack == *expectedBack);
    EXPECT_TRUE(patchedBack == wholeBack);
  });
  EXPECT_GT(trashed, 0) << "the library holds trashed blocks";
}

TEST(SyncBlockRebuild, WhatThePatchCannotReadTakesTheWholeRebuild) {
  const Settled settled = settledLibrary(21);
  QString id;
  settled.library.blocks.forEach([&](const QString& each, const Block&) {
    if (id.isEmpty()) id = each;
  });
  const QString key = blockKey(id);

  // A value the check refuses is left to the whole rebuild to report.
  SyncReplica refused = settled.replica;
  ASSERT_TRUE(refused.write(key, QStringLiteral("{\"id\":\"another\"}"), true));
  EXPECT_FALSE(collectionAfterBlockChange(settled.library, refused, id));
  auto reported = projectBlockChange(refused, settled.library, id);
  ASSERT_FALSE(reported);
  ASSERT_NE(reported.error().dataError(), nullptr);

  Collection unindexed = settled.library;
  unindexed.blockLocations.reset();
  EXPECT_FALSE(collectionAfterBlockChange(unindexed, settled.replica, id));
}

} // namespace

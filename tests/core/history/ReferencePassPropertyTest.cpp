// The touched reference pass of undo and redo against the whole-library one:
// on every random step, chain and merged entry, carried either way, both give
// the same library; on damaged libraries the touched pass either agrees or
// falls back to the whole pass, so the results still agree.

#include "core/history/EntryApplication.h"
#include "core/history/EntryMerge.h"
#include "core/model/ThoughtReferences.h"

#include "tests/core/history/HistoryTesting.h"
#include "tests/core/history/RandomHistory.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora;
using namespace velmora::testing;

namespace {

constexpr int kReferencePassSeeds = 200;
constexpr int kReferencePassSteps = 12;

// Both passes on the same entry and library; the whole one is today's result.
void expectPassesAgree(const HistoryEntry& entry, const Collection& library, Traversal direction) {
  const std::optional<Collection> whole = applyHistoryEntry(entry, library, direction);
  const std::optional<Collection> touched =
      applyHistoryEntry(entry, library, direction, SequentialParts(), ReferencePass::touched);
  EXPECT_EQ(touched, whole);
  if (touched && whole) {
    EXPECT_EQ(touched->connections, whole->connections);
  }
}

TEST(ReferencePassProperty, TouchedEqualsWholeForStepsChainsAndMergedEntries) {
  for (unsigned seed = 1; seed <= kReferencePassSeeds; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const Sequence s = randomSequence(seed, kReferencePassSteps);
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i);
      expectPassesAgree(s.entries[i], s.states[i + 1], Traversal::undo);
      expectPassesAgree(s.entries[i], s.states[i], Traversal::redo);
    }
    // A chain carried by the touched pass alone ends where the states began.
    std::optional<Collection> walked = s.states.back();
    for (std::size_t i = s.entries.size(); i-- > 0 && walked;)
      walked = applyHistoryEntry(s.entries[i], *walked, Traversal::undo, SequentialParts(), ReferencePass::touched);
    EXPECT_EQ(walked, s.states.front());
    for (std::size_t i = 0; i < s.entries.size() && walked; ++i)
      walked = applyHistoryEntry(s.entries[i], *walked, Traversal::redo, SequentialParts(), ReferencePass::touched);
    EXPECT_EQ(walked, s.states.back());

    HistoryEntry merged = s.entries.front();
    for (std::size_t i = 1; i < s.entries.size(); ++i) mergeLaterEntry(merged, s.entries[i]);
    expectPassesAgree(merged, s.states.back(), Traversal::undo);
    expectPassesAgree(merged, s.states.front(), Traversal::redo);
  }
}

// Damage a library can come with: a location entry dropped or aimed at the
// wrong thought or position, a reference list emptied or given a stray block,
// a reference connection dropped. Each state of a sequence is damaged the
// same way before the entries are carried onto it.
Collection damaged(Collection library, std::mt19937& random) {
  auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  auto anyKey = [&](const auto& map) {
    QString chosen;
    int skip = map.empty() ? 0 : pick(int(map.size()) - 1);
    for (const auto& [key, value] : map)
      if (skip-- == 0) chosen = key;
    return chosen;
  };
  for (int round = pick(2) + 1; round > 0; --round) {
    const QString block = anyKey(library.blocks);
    const QString connection = anyKey(library.connections);
    switch (pick(4)) {
    case 0:
      if (library.blockLocations) library.blockLocations->remove(block);
      break;
    case 1:
      if (library.blockLocations && !block.isEmpty())
        library.blockLocations->set(block, BlockLocation{anyKey(library.thoughts), pick(3)});
      break;
    case 2:
      if (!connection.isEmpty())
        edit(library.connections, connection, [](Connection& c) { c.referenceBlocks = std::vector<QString>(); });
      break;
    case 3:
      if (!connection.isEmpty() && !block.isEmpty())
        edit(library.connections, connection, [&](Connection& c) {
          c.referenceBlocks = c.referenceBlocks.value_or(std::vector<QString>());
          c.referenceBlocks->push_back(block);
        });
      break;
    case 4:
      if (!connection.isEmpty()) library.connections.remove(connection);
      break;
    }
  }
  return library;
}

// A damaged library gets the whole pass once (the store's first traversal
// after it opens); from its result on the touched pass must agree.
TEST(ReferencePassProperty, DamagedLibrariesAgreeAfterOneWholePass) {
  for (unsigned seed = 1; seed <= kReferencePassSeeds; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed * 7919u);
    const Sequence s = randomSequence(seed, kReferencePassSteps);
    for (std::size_t i = 0; i + 1 < s.entries.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i);
      const std::optional<Collection> settled =
          applyHistoryEntry(s.entries[i + 1], damaged(s.states[i + 2], random), Traversal::undo);
      if (!settled) continue;
      expectPassesAgree(s.entries[i], *settled, Traversal::undo);
      const std::optional<Collection> redone = applyHistoryEntry(s.entries[i + 1], *settled, Traversal::redo);
      if (redone) {
        expectPassesAgree(s.entries[i + 1], *redone, Traversal::undo);
      }
    }
  }
}

TEST(ReferencePassProperty, SameReferenceSourcesSeesWhatReferencesAreMadeOf) {
  const Sequence s = randomSequence(3, 6);
  const Collection& base = s.states.back();
  EXPECT_TRUE(sameReferenceSources(base, base));
  const QString thoughtKey = base.thoughts.begin()->first;
  Collection retitled = base;
  edit(retitled.thoughts, thoughtKey, [](Thought& t) {
    t.title = "Another title";
    t.opened = Timestamp{99};
  });
  EXPECT_TRUE(sameReferenceSources(base, retitled)) << "titles and dates make no references";
  Collection relisted = base;
  edit(relisted.thoughts, thoughtKey, [](Thought& t) { t.blocks.push_back("B"); });
  EXPECT_FALSE(sameReferenceSources(base, relisted));
  Collection added = base;
  added.thoughts.set("T-NEW", thought("T-NEW", {}));
  EXPECT_FALSE(sameReferenceSources(base, added));
  Collection rewritten = base;
  edit(rewritten.blocks, base.blocks.begin()->first, [](Block& b) { b.text += "!"; });
  EXPECT_FALSE(sameReferenceSources(base, rewritten));
}

} // namespace

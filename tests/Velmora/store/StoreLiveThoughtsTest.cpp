// The live-thought list followed change by change equals the list made again
// from the whole map: random additions, removals, trashing, restoring,
// reopening (dates tied too) and renaming, a few or many at a time.

#include "Velmora/store/StoreQueries.h"
#include "core/foundation/TextOrder.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

Collection liveFollowLibrary(const Collection::Thoughts& thoughts) {
  Collection library;
  library.thoughts = thoughts;
  return library;
}

std::vector<Thought> copiesOf(const LiveThoughts& live) {
  return {live.begin(), live.end()};
}

TEST(LiveThoughtsFollow, FollowedListEqualsTheListMadeAgain) {
  std::mt19937 random(1212);
  auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  int counter = 0;
  auto newThought = [&] {
    Thought thought;
    thought.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(++counter, 8, 16, QChar('0')).toUpper();
    thought.opened = Timestamp{double(pick(20))};
    if (pick(4) == 0) thought.trashed = Timestamp{1};
    return thought;
  };
  Collection::Thoughts thoughts;
  for (int i = 0; i < 200; ++i) {
    Thought thought = newThought();
    thoughts.set(thought.id, thought);
  }
  LiveThoughts live = liveThoughtsOf(liveFollowLibrary(thoughts));
  // The maps the list refers into; each round drops every other map.
  std::vector<Collection::Thoughts> sources{thoughts};
  int followed = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    Collection::Thoughts next = thoughts;
    const int changes = pick(9) == 0 ? pick(60) : pick(3);
    for (int c = 0; c < changes; ++c) {
      QString key;
      int skip = pick(int(next.size()) - 1);
      for (const auto& [id, value] : next)
        if (skip-- == 0) key = id;
      Thought thought = *next.find(key);
      switch (pick(4)) {
      case 0: next.remove(key); continue;
      case 1: thought = newThought(); break;
      case 2: thought.trashed = thought.trashed ? std::nullopt : std::optional(Timestamp{2}); break;
      case 3: thought.opened = Timestamp{double(pick(20))}; break;
      default: thought.title = QStringLiteral("Title %1").arg(pick(99)); break;
      }
      next.set(thought.id, thought);
    }
    const LiveThoughts expected = liveThoughtsOf(liveFollowLibrary(next));
    if (followLiveThoughts(live, thoughts, next)) {
      ++followed;
      sources.push_back(next);
      thoughts = next;
      ASSERT_EQ(copiesOf(live), copiesOf(expected));
    } else {
      live = expected;
      sources.assign(1, next);
    }
    thoughts = next;
  }
  EXPECT_GT(followed, 200) << "small changes are followed";
}

// The whole list: every thought out of the Trash, each whole, the most
// recently opened first and ties by id, as sorting the copies themselves
// orders them.
TEST(LiveThoughtsFollow, TheListIsEveryLiveThoughtMostRecentlyOpenedFirst) {
  std::mt19937 random(77);
  for (int size : {0, 1, 2, 50, 3000}) {
    Collection::Thoughts thoughts;
    std::vector<Thought> expected;
    for (int i = 0; i < size; ++i) {
      Thought thought;
      thought.id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(int(random() % 100000), 8, 16, QChar('0'));
      thought.opened = Timestamp{double(random() % 7)};
      thought.title = QStringLiteral("Title %1").arg(i);
      thought.blocks = {thought.id + QStringLiteral("-b0"), thought.id + QStringLiteral("-b1")};
      if (random() % 5 == 0) thought.trashed = Timestamp{1};
      thoughts.set(thought.id, thought);
    }
    thoughts.forEach([&](const QString&, const Thought& thought) {
      if (!thought.trashed) expected.push_back(thought);
    });
    std::ranges::sort(expected, [](const Thought& a, const Thought& b) {
      if (a.opened != b.opened) return a.opened > b.opened;
      return textLess(a.id, b.id);
    });
    EXPECT_EQ(copiesOf(liveThoughtsOf(liveFollowLibrary(thoughts))), expected) << size;
  }
}

} // namespace
} // namespace velmora

// Random edit sequences on a small library: undoing each step's entry must
// give back the library before it, redoing must give back the one after, in
// single steps, as a chain, and as one merged entry. Edits touch only what
// undo writes back (never a thought's opened or created date, a workspace's
// camera or saved flag, a card's reason, or card order beyond appending and
// dropping the last card), and every state is normalised the way the library
// keeps itself: a current location index and rebuilt reference connections.

#include "core/history/EntryApplication.h"
#include "core/history/EntryComputation.h"
#include "core/history/EntryMerge.h"
#include "core/model/ThoughtReferences.h"

#include "tests/core/history/HistoryTesting.h"
#include "tests/core/history/RandomHistory.h"
#include "tests/core/model/RecordJson.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

Collection cardsById(Collection library) {
  for (const auto& [id, w] : Collection::Workspaces(library.workspaces))
    edit(library.workspaces, id, [](Workspace& x) {
      std::sort(x.cards.begin(), x.cards.end(), [](const Card& a, const Card& b) { return a.ref < b.ref; });
    });
  return library;
}

constexpr int kSeeds = 150;
constexpr int kSteps = 12;

TEST(UndoRedoProperty, EachEntryUndoesAndRedoesItsStepExactly) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    const Sequence s = randomSequence(seed, kSteps);
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << i);
      EXPECT_EQ(applyHistoryEntry(s.entries[i], s.states[i + 1], Traversal::undo), s.states[i]);
      EXPECT_EQ(applyHistoryEntry(s.entries[i], s.states[i], Traversal::redo), s.states[i + 1]);
      EXPECT_EQ(roundTrip(s.entries[i]), s.entries[i]);
    }
  }
}

TEST(UndoRedoProperty, ChainsAndMergedEntriesWalkTheWholeSequence) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const Sequence s = randomSequence(seed, kSteps);
    std::optional<Collection> walked = s.states.back();
    for (std::size_t i = s.entries.size(); i-- > 0 && walked;)
      walked = applyHistoryEntry(s.entries[i], *walked, Traversal::undo);
    EXPECT_EQ(walked, s.states.front());
    for (std::size_t i = 0; i < s.entries.size() && walked; ++i)
      walked = applyHistoryEntry(s.entries[i], *walked, Traversal::redo);
    EXPECT_EQ(walked, s.states.back());

    HistoryEntry merged = s.entries.front();
    for (std::size_t i = 1; i < s.entries.size(); ++i) mergeLaterEntry(merged, s.entries[i]);
    HistoryEntry direct = historyEntryBetween(s.states.front(), s.states.back(), "Step", "k", merged.time);
    direct.activityOperationID = merged.activityOperationID;
    EXPECT_EQ(merged, direct) << "merging equals computing across the whole run";
    // Card order is never applied, and across a run a card may leave and come
    // back behind others, so here cards are compared by id.
    const auto undone = applyHistoryEntry(merged, s.states.back(), Traversal::undo);
    const auto redone = applyHistoryEntry(merged, s.states.front(), Traversal::redo);
    ASSERT_TRUE(undone && redone);
    EXPECT_EQ(cardsById(*undone), cardsById(s.states.front()));
    EXPECT_EQ(cardsById(*redone), cardsById(s.states.back()));
  }
}

} // namespace

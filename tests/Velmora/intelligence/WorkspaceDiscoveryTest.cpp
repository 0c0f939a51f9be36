// The discovery runner on manual timers with a scripted finder: the quiet
// period, the cache that answers without a call (also in a new run), the
// failure that blocks the same input until Retry or an edit, Dismiss,
// revealing at most five, contexts that change, and leaving the canvas.
#include "Velmora/intelligence/WorkspaceDiscovery.h"

#include "Velmora/store/DelayedCalls.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "core/foundation/Pending.h"
#include "core/import/Sha256.h"
#include "core/model/ReadableText.h"
#include "core/model/Workspace.h"

#include <QTemporaryDir>

#include <deque>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;
using Found = ModelResult<std::vector<Suggestion>>;

// The state behind the runner's host. Tests change it while a runner is alive, and the host reads
// it again at each call.
struct DiscoveryWorld {
  Collection collection;
  std::optional<QString> workspaceID = QStringLiteral("W");
  bool canvas = true;
  bool browsing = false;
  bool locked = false;
  bool configured = true;
  std::int64_t revision = 1;
  std::vector<std::vector<Suggestion>> presented;

  // Edits to the collection go through here so that the revision rises with them. The host reports
  // that number to the runner, and a direct edit would leave it unchanged.
  void change(const std::function<void(Collection&)>& edit) {
    edit(collection);
    ++revision;
  }
};

// Holds no state of its own beyond the shared pointer. That pointer keeps a world alive for its
// runner even after the fixture has moved on to another one.
class WorldHost final : public WorkspaceDiscoveryHost {
public:
  explicit WorldHost(std::shared_ptr<DiscoveryWorld> world) : world_(std::move(world)) {}
  std::optional<Workspace> workspace() const override {
    // No chosen workspace, an id that the collection lacks and a trashed workspace all look the
    // same to the runner: there is none.
    if (!world_->workspaceID) return std::nullopt;
    const Workspace* workspace = world_->collection.workspaces.find(*world_->workspaceID);
    if (!workspace || workspace->trashed) return std::nullopt;
    return *workspace;
  }
  bool onCanvas() const override { return world_->canvas; }
  std::int64_t collectionRevision() const override { return world_->revision; }
  Collection library() const override { return world_->collection; }
  bool browsing() const override { return world_->browsing; }
  bool readOnly() const override { return world_->locked; }
  bool configured() const override { return world_->configured; }
  void present(const std::vector<Suggestion>& suggestions) override { world_->presented.push_back(suggestions); }

private:
  std::shared_ptr<DiscoveryWorld> world_;
};

// Stands in for the model call. It either answers at once or, with hold set, keeps the promise
// until release(), which lets a test look at the time between question and answer.
struct ScriptedFinder {
  int calls = 0;
  bool hold = false;
  Found answer = std::vector<Suggestion>{};
  std::deque<std::shared_ptr<Promise<Found>>> held;

  RelatedWritingFinder finder() {
    // Captures this, so the finder must outlive each runner that was given the function.
    return [this](const Workspace&, const SuggestionWorkspaceContext&, const CancelToken&) {
      ++calls;
      auto promise = std::make_shared<Promise<Found>>();
      Pending<Found> future = promise->pending();
      if (hold)
        held.push_back(promise);
      else {
        promise->fulfil(answer);
      }
      return future;
    };
  }
  // Answers the oldest held call, with the answer as it stands now and not as it was when the call
  // came in. The queue must not be empty, so tests first wait until calls has gone up.
  void release() {
    auto promise = held.front();
    held.pop_front();
    promise->fulfil(answer);
  }
};

ContentRef thoughtRef(const char* id) {
  return ContentRef::thought(QString::fromLatin1(id));
}

class WorkspaceDiscoveryTest : public ::testing::Test {
protected:
  // The canvas keeps K alone, while A to G are left as candidates. Each candidate has one block
  // named after it, such as "a1" with "Packing notes of A.", which the evidence quotes rely on.
  // The runner is made last, once the world is filled.
  WorkspaceDiscoveryTest() {
    Collection& library = world->collection;
    addThought(library, QStringLiteral("K"), QStringLiteral("Kept"), 1,
               {textBlock(QStringLiteral("k1"), QStringLiteral("Moving to Lisbon in spring, boxes first."))});
    for (const char* id : {"A", "B", "C", "D", "E", "F", "G"}) {
      const QString name = QString::fromLatin1(id);
      addThought(library, name, name, 1,
                 {textBlock(name.toLower() + QLatin1Char('1'),
                            QStringLiteral("Packing notes of ") + name + QLatin1Char('.'))});
    }
    Workspace workspace;
    workspace.id = QStringLiteral("W");
    workspace.title = QStringLiteral("Moving");
    workspace.manualTitle = true;
    Card kept{thoughtRef("K")};
    kept.kept = true;
    workspace.cards.push_back(kept);
    library.workspaces.set(workspace.id, workspace);
    runner = make();
  }

  // Builds another runner on the same folder, timers and finder, which is how tests imitate a new
  // run of the program. It binds to the world that is current at the time of the call.
  std::unique_ptr<WorkspaceDiscovery> make() {
    return std::make_unique<WorkspaceDiscovery>(std::make_unique<WorldHost>(world), finder.finder(),
                                                WorkspaceDiscoveryFile::path(folder.path()), delays, 4000ms);
  }

  // A suggestion quoting its thought's first block.
  Suggestion suggestion(const ContentRef& ref) const {
    const Collection& library = world->collection;
    // A block reference quotes itself; a thought reference quotes its first block, so the thought
    // must exist and have at least one.
    const QString block = ref.isBlock() ? ref.rawID : library.thoughts.find(ref.rawID)->blocks.front();
    // The source fingerprint hashes the text as it is now. Once that text is edited, a suggestion
    // built earlier no longer matches its source.
    return {ref, QStringLiteral("Packing belongs beside moving."),
            SuggestionEvidence{block, QStringLiteral("Packing notes"), Sha256::hexOf(text(library, ref).toUtf8()),
                               QString(64, QLatin1Char('c'))}};
  }

  // Schedules, lets the quiet period pass and waits for the evaluation.
  void evaluate() {
    // Counted before scheduling, so the wait below is for this evaluation and not an earlier one.
    // The count says nothing about the finder having answered, so callers still wait for the
    // result they need.
    const int before = runner->evaluations();
    runner->schedule();
    delays.advance(4000ms);
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on and
    // may report further failures.
    ASSERT_TRUE(runUntil([&] { return runner->evaluations() > before; }));
    drainEvents();
  }

  // G is not on the canvas, so this changes the library's writing but not the workspace context.
  // Tests use it to get a new input with the same context.
  void editElsewhere() {
    world->change([](Collection& library) {
      Block block = *library.blocks.find(QStringLiteral("g1"));
      block.text += QStringLiteral(" And tape.");
      library.blocks.set(block.id, block);
    });
  }

  // Members are destroyed in reverse order, so the runner goes first, while the finder, world,
  // timers and folder it uses still exist. Keep it declared last.
  QTemporaryDir folder;
  ManualDelayedCalls delays;
  std::shared_ptr<DiscoveryWorld> world = std::make_shared<DiscoveryWorld>();
  ScriptedFinder finder;
  std::unique_ptr<WorkspaceDiscovery> runner;
};

TEST_F(WorkspaceDiscoveryTest, OneEvaluationFourSecondsAfterTheLastChange) {
  runner->schedule();
  delays.advance(3000ms);
  // The second call starts the quiet period over. The next step ends at 6999 ms from the first
  // call but only 3999 ms from this one, so nothing may have run yet; one more millisecond
  // completes the 4000.
  runner->schedule();
  delays.advance(3999ms);
  drainEvents();
  EXPECT_EQ(runner->evaluations(), 0);
  delays.advance(1ms);
  ASSERT_TRUE(runUntil([&] { return finder.calls == 1; }));
  ASSERT_TRUE(runUntil([&] { return !runner->requesting(); }));
  EXPECT_EQ(runner->evaluations(), 1);
}

TEST_F(WorkspaceDiscoveryTest, ACommittedAnswerIsOfferedAgainWithoutACallAlsoInANewRun) {
  finder.answer = std::vector<Suggestion>{suggestion(thoughtRef("A")), suggestion(thoughtRef("B"))};
  evaluate();
  ASSERT_TRUE(runUntil([&] { return runner->pending().size() == 2; }));
  EXPECT_FALSE(runner->failure());
  // Same workspace and library as before, so the stored answer serves and the call count stays at
  // one.
  evaluate();
  EXPECT_EQ(finder.calls, 1);

  // The cache is written in the background. A new runner made before the write has finished could
  // find no file and ask again.
  Pending<void> written = runner->disk().idle();
  ASSERT_TRUE(runUntil([&] { return written.isFinished(); }));
  runner = make();
  evaluate();
  EXPECT_EQ(finder.calls, 1);
  EXPECT_EQ(runner->pending(), *finder.answer);
}

TEST_F(WorkspaceDiscoveryTest, AFailureBlocksTheSameInputUntilRetryOrAnEdit) {
  finder.answer = std::unexpected(ModelError::message(QStringLiteral("The service is down.")));
  evaluate();
  ASSERT_TRUE(runUntil([&] { return runner->failure().has_value(); }));
  // The runner shows its own fixed sentence, not the message that came with the error.
  EXPECT_EQ(*runner->failure(), WorkspaceDiscovery::failureText());
  // An ordinary evaluation of unchanged input must not repeat a call that failed, or each quiet
  // period would bring another one.
  evaluate();
  EXPECT_EQ(finder.calls, 1);

  // Retry asks at once; the sentence goes while it asks.
  finder.hold = true;
  // No timer is advanced here, so the second call shows that Retry skips the quiet period. Holding
  // the answer makes it possible to see that the failure text is gone meanwhile.
  runner->retry();
  ASSERT_TRUE(runUntil([&] { return finder.calls == 2; }));
  EXPECT_FALSE(runner->failure());
  // The scripted answer is still the error, so the failure comes back after the retry.
  finder.release();
  ASSERT_TRUE(runUntil([&] { return runner->failure().has_value(); }));

  // Dismiss hides it and still asks nothing for the same input.
  runner->dismissFailure();
  EXPECT_FALSE(runner->failure());
  evaluate();
  EXPECT_EQ(finder.calls, 2);

  // New text in the library makes this a different input, and the block tied to the old one no
  // longer applies.
  editElsewhere();
  evaluate();
  ASSERT_TRUE(runUntil([&] { return finder.calls == 3; }));
}

TEST_F(WorkspaceDiscoveryTest, RevealPlacesAtMostFiveAndTheSameAnswerIsNotOfferedAgain) {
  // Seven, the second overlapping the first.
  std::vector<Suggestion> seven{suggestion(thoughtRef("A")), suggestion(ContentRef::block(QStringLiteral("a1")))};
  for (const char* id : {"B", "C", "D", "E", "F"}) seven.push_back(suggestion(thoughtRef(id)));
  finder.answer = seven;
  evaluate();
  ASSERT_TRUE(runUntil([&] { return !runner->pending().empty(); }));
  // Index 1 falls out as the overlap and index 6, thought F, exceeds the limit. The overlap is
  // removed before counting, so five remain: A, B, C, D and E.
  const std::vector<Suggestion> offered{seven[0], seven[2], seven[3], seven[4], seven[5]};
  EXPECT_EQ(runner->pending(), offered);

  runner->reveal();
  ASSERT_EQ(world->presented.size(), 1u);
  EXPECT_EQ(world->presented.front(), offered);
  EXPECT_TRUE(runner->pending().empty());
  // The batch stays in the cache with its results emptied. That is what lets the next evaluation
  // see the input as answered, neither calling the finder nor offering the same suggestions again.
  EXPECT_TRUE(runner->batches().at(QStringLiteral("W")).results.empty());
  evaluate();
  EXPECT_EQ(finder.calls, 1);
  EXPECT_TRUE(runner->pending().empty());
}

TEST_F(WorkspaceDiscoveryTest, LeavingTheCanvasCancelsAndALateAnswerIsDropped) {
  finder.hold = true;
  finder.answer = std::vector<Suggestion>{suggestion(thoughtRef("A"))};
  evaluate();
  ASSERT_TRUE(runUntil([&] { return finder.calls == 1; }));
  // Set directly, so the collection revision does not move. schedule() has to notice the closed
  // canvas from the host itself, and it cancels at once without waiting for a timer.
  world->canvas = false;
  runner->schedule();
  EXPECT_FALSE(runner->requesting());
  // The promise is fulfilled after the cancellation. The late answer may reach neither the offer
  // nor the cache.
  finder.release();
  drainEvents();
  EXPECT_TRUE(runner->pending().empty());
  EXPECT_TRUE(runner->batches().empty());
}

TEST_F(WorkspaceDiscoveryTest, WhatKeepsDiscoveryFromAsking) {
  struct Case {
    const char* name;
    std::function<void(DiscoveryWorld&)> shape;
  };
  // The first row removes both sources of meaning, the chosen title and the kept card, because
  // either one would still give the context something to be about.
  const std::vector<Case> cases{
      {"a canvas about nothing",
       [](DiscoveryWorld& w) {
         w.change([](Collection& library) {
           Workspace workspace = *library.workspaces.find(QStringLiteral("W"));
           workspace.manualTitle = false;
           workspace.cards.front().kept = false;
           library.workspaces.set(workspace.id, workspace);
         });
       }},
      {"no key", [](DiscoveryWorld& w) { w.configured = false; }},
      {"a read-only library", [](DiscoveryWorld& w) { w.locked = true; }},
      {"the task list", [](DiscoveryWorld& w) { w.browsing = true; }},
  };
  const DiscoveryWorld pristine = *world;
  for (const Case& c : cases) {
    // The world is replaced before make(), since the host takes its pointer at construction.
    // Copying the pristine state keeps the rows independent of each other.
    world = std::make_shared<DiscoveryWorld>(pristine);
    c.shape(*world);
    runner = make();
    // The finder is shared by all rows, so the count is compared with its value at the start of
    // the row.
    const int calls = finder.calls;
    runner->schedule();
    delays.advance(4000ms);
    // Waits for the timer to be spent, not for an evaluation, so the test does not depend on
    // whether a blocked case counts as one.
    ASSERT_TRUE(runUntil([&] { return !runner->waiting(); })) << c.name;
    drainEvents();
    EXPECT_EQ(finder.calls, calls) << c.name;
    EXPECT_TRUE(runner->pending().empty()) << c.name;
  }
}

TEST_F(WorkspaceDiscoveryTest, KeepingASuggestionChangesTheContextAndOffersNothingCached) {
  finder.answer = std::vector<Suggestion>{suggestion(thoughtRef("A")), suggestion(thoughtRef("B"))};
  evaluate();
  ASSERT_TRUE(runUntil([&] { return runner->pending().size() == 2; }));
  world->change([](Collection& library) {
    Workspace workspace = *library.workspaces.find(QStringLiteral("W"));
    Card kept{ContentRef::thought(QStringLiteral("A"))};
    kept.kept = true;
    workspace.cards.push_back(kept);
    library.workspaces.set(workspace.id, workspace);
  });
  // What now stands on the canvas leaves the offer at once.
  runner->schedule();
  EXPECT_EQ(runner->pending(), std::vector<Suggestion>{suggestion(thoughtRef("B"))});
  finder.hold = true;
  evaluate();
  ASSERT_TRUE(runUntil([&] { return finder.calls == 2; }));
  // With the call still unanswered, B is gone as well: the cached batch was made for the old
  // context, and the new card has changed that.
  EXPECT_TRUE(runner->pending().empty());
}

TEST_F(WorkspaceDiscoveryTest, AnEditElsewhereKeepsTheCachedOfferWhileAskingAgain) {
  finder.answer = std::vector<Suggestion>{suggestion(thoughtRef("A")), suggestion(thoughtRef("B"))};
  evaluate();
  ASSERT_TRUE(runUntil([&] { return runner->pending().size() == 2; }));
  // The contrast to the previous test: here the context is the same and only other writing has
  // changed, so the old offer stays visible while the new call is held.
  editElsewhere();
  finder.hold = true;
  evaluate();
  ASSERT_TRUE(runUntil([&] { return finder.calls == 2; }));
  EXPECT_EQ(runner->pending().size(), 2u);
}

TEST_F(WorkspaceDiscoveryTest, AnAnswerForAnInputThatMovedMeanwhileIsNotKept) {
  finder.hold = true;
  finder.answer = std::vector<Suggestion>{suggestion(thoughtRef("A"))};
  evaluate();
  ASSERT_TRUE(runUntil([&] { return finder.calls == 1; }));
  // The edit lands between question and answer, so the answer belongs to a library state that no
  // longer exists. It is dropped, not stored under the new input.
  editElsewhere();
  finder.release();
  ASSERT_TRUE(runUntil([&] { return !runner->requesting(); }));
  drainEvents();
  EXPECT_TRUE(runner->batches().empty());
  // It looks again after the quiet period.
  EXPECT_TRUE(runner->waiting());
}

TEST_F(WorkspaceDiscoveryTest, ARestoreEmptiesTheCacheOnDiskWithoutReadingItAgain) {
  finder.answer = std::vector<Suggestion>{suggestion(thoughtRef("A"))};
  evaluate();
  ASSERT_TRUE(runUntil([&] { return runner->pending().size() == 1; }));
  runner->clearCache();
  EXPECT_TRUE(runner->batches().empty());
  EXPECT_TRUE(runner->pending().empty());
  // The runner still counts as loaded, so it does not go back to the file for the batches it has
  // just thrown away.
  EXPECT_TRUE(runner->loaded());
  // Checks the disk separately from memory: if only the memory were emptied, the next run would
  // bring the old answers back.
  Pending<WorkspaceDiscoveryBatches> onDisk = runner->disk().read();
  ASSERT_TRUE(runUntil([&] { return onDisk.isFinished(); }));
  EXPECT_TRUE(onDisk.result().empty());
  // The same input is asked for again.
  evaluate();
  // The cleared cache has also forgotten that this input was answered, so an unchanged library
  // leads to a second call.
  ASSERT_TRUE(runUntil([&] { return finder.calls == 2; }));
}

TEST_F(WorkspaceDiscoveryTest, ValidChecksEligibilityEvidenceAndTheLimit) {
  const Collection library = world->collection;
  const Workspace workspace = *library.workspaces.find(QStringLiteral("W"));
  Suggestion edited = suggestion(thoughtRef("A"));
  Suggestion quoteGone = suggestion(thoughtRef("B"));
  // The quote must occur in the source exactly, so a difference in case is enough to reject the
  // suggestion.
  quoteGone.evidence->quote = QStringLiteral("packing notes"); // differs in case only
  Suggestion stale = suggestion(thoughtRef("C"));
  // This does not match the hash of C's text, so the evidence counts as made from another version
  // of it.
  stale.evidence->sourceFingerprint = QString(64, QLatin1Char('0'));
  // Evidence is optional. A suggestion without any has nothing to check and passes on its
  // reference alone.
  Suggestion plain{thoughtRef("D"), QStringLiteral("No quote."), std::nullopt};
  const std::vector<Suggestion> given{suggestion(thoughtRef("K")),
                                      quoteGone,
                                      stale,
                                      plain,
                                      edited,
                                      suggestion(thoughtRef("E")),
                                      suggestion(thoughtRef("F")),
                                      suggestion(thoughtRef("G"))};
  // K is already on the canvas, and the bad quote and the stale source fall out too, leaving five
  // of eight in their given order. Rejected entries do not use up the limit: cutting to five
  // before checking would leave just D and A.
  EXPECT_EQ(WorkspaceDiscovery::valid(given, workspace, library),
            (std::vector<Suggestion>{plain, edited, suggestion(thoughtRef("E")), suggestion(thoughtRef("F")),
                                     suggestion(thoughtRef("G"))}));
}

} // namespace
} // namespace velmora::testing

// Index preparation against the test server: batches of twelve, progress in
// the status, failures that keep earlier batches, and changes that drop the
// work in flight.

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/SemanticIndex.h"

#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::IntelligenceFixture;
using Reply = testing::ModelTestServer::Reply;

// Thoughts with a title and no blocks: one passage each.
void addTitledThoughts(Collection& library, int count) {
  // Ids are padded to two digits (T00, T01, …) and the opened time falls by one each step, so the
  // order from most recently opened is the order of creation and "Title 0" goes first.
  for (int i = 0; i < count; ++i)
    testing::addThought(library, QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Title %1").arg(i), 1000 - i, {});
}

// A started object with a key in use and the given library.
void startConnected(IntelligenceFixture& f, int thoughts) {
  // The key is stored before start() so that the object finds it. The thoughts are added
  // afterwards, and the tests then call schedulePreparation themselves.
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  f.start();
  addTitledThoughts(f.host->collection, thoughts);
}

// How many passages of the library have no stored vector.
int missingPassages(IntelligenceFixture& f) {
  // Asks the index directly, so the answer shows what is stored and not what the status text
  // claims.
  auto pending = testing::awaitFuture(f.intelligence().index().pending(
      f.host->collection, f.intelligence().indexRevision() + 1000, Intelligence::embeddingModel()));
  // A failed lookup gives -1, which no expected count can match by accident.
  return pending ? int(pending->size()) : -1;
}

// Passages are sent in batches of up to twelve, one request after another, so 25 become 12 + 12 +
// 1. The status moves on after each batch, giving 12, 24 and then 25 of 25.
TEST(Preparation, TwentyFivePassagesGoInRequestsOfTwelveTwelveAndOne) {
  IntelligenceFixture f;
  startConnected(f, 25);
  f.intelligence().schedulePreparation(true);
  // A scheduled preparation waits 1400 ms before it runs; the burst test below pins this to the
  // millisecond.
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().status().startsWith(QStringLiteral("Ready \u00B7")); }));
  EXPECT_FALSE(f.intelligence().preparing());
  ASSERT_EQ(f.server.count("/v1/embeddings"), 3);
  const auto& requests = f.server.requests();
  EXPECT_EQ(requests[0].inputs().size(), 12);
  EXPECT_EQ(requests[1].inputs().size(), 12);
  EXPECT_EQ(requests[2].inputs().size(), 1);
  // The most recently opened first, each the thought's title and a newline.
  EXPECT_EQ(requests[0].inputs().front(), QStringLiteral("Title 0\n"));
  EXPECT_EQ(requests[2].inputs().front(), QStringLiteral("Title 24\n"));
  for (const auto& request : requests) EXPECT_EQ(request.headers.value("authorization"), "Bearer sk-a");
  // These texts are soon replaced, so they are looked up in the collected statuses and not in the
  // current one.
  EXPECT_TRUE(f.statuses.contains(QStringLiteral("Preparing 12 of 25 passages…")));
  EXPECT_TRUE(f.statuses.contains(QStringLiteral("Preparing 24 of 25 passages…")));
  EXPECT_TRUE(f.statuses.contains(QStringLiteral("Preparing 25 of 25 passages…")));
  EXPECT_EQ(f.intelligence().status(), QStringLiteral("Ready \u00B7 25 thoughts"));
  EXPECT_EQ(f.intelligence().error(), std::nullopt);

  // Nothing pending: no request, the ready text again.
  f.intelligence().schedulePreparation(false);
  // The run still takes place, but it finds a vector for each passage, so the count of requests
  // stays at 3.
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return !f.intelligence().preparing(); }));
  testing::drainEvents();
  EXPECT_EQ(f.server.count("/v1/embeddings"), 3);
}

// The exact text is awaited, so "1 thoughts" would never match and the wait would fail.
TEST(Preparation, TheReadyTextCountsThoughtsInTheSingular) {
  IntelligenceFixture f;
  startConnected(f, 1);
  f.intelligence().schedulePreparation(true);
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().status() == QStringLiteral("Ready \u00B7 1 thought"); }));
}

// Each batch is stored as soon as its reply is in. A failure in the third request therefore costs
// only that batch, and the 24 passages before it need not be sent again.
TEST(Preparation, AFailedThirdRequestKeepsTheFirstTwentyFour) {
  IntelligenceFixture f;
  startConnected(f, 25);
  f.server.setHandler([&](const testing::ModelTestServer::Request& request) {
    // The count already includes the request being answered, so the first two pass and the third
    // gets the 500.
    if (f.server.count("/v1/embeddings") == 3) return Reply::raw(500, "{}");
    return f.server.defaultReply(request);
  });
  f.intelligence().schedulePreparation(true);
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().status() == QStringLiteral("Models unavailable"); }));
  EXPECT_EQ(f.intelligence().error(),
            QStringLiteral("OpenAI is unavailable (500). Try again later. Your writing is saved on this computer."));
  EXPECT_FALSE(f.intelligence().preparing());

  // The next run asks only for the failed batch's passage.
  f.server.setHandler({});
  f.intelligence().schedulePreparation(true);
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().status().startsWith(QStringLiteral("Ready")); }));
  // Three requests from the failed run and one from this run, which holds just the last passage.
  // Success also clears the earlier error.
  ASSERT_EQ(f.server.count("/v1/embeddings"), 4);
  EXPECT_EQ(f.server.requests().back().inputs(), QStringList{QStringLiteral("Title 24\n")});
  EXPECT_EQ(f.intelligence().error(), std::nullopt);
}

// Three passages are sent and two vectors come back. The two are not kept: the batch is stored
// whole or not at all, so 3 passages are still missing, not 1.
TEST(Preparation, AnIncompleteReplyStoresNothingOfItsBatch) {
  IntelligenceFixture f;
  startConnected(f, 3);
  f.server.queue(Reply::raw(200, R"({"data":[{"index":0,"embedding":[1]},{"index":1,"embedding":[1]}]})"));
  f.intelligence().schedulePreparation(true);
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().status() == QStringLiteral("Models unavailable"); }));
  EXPECT_EQ(f.intelligence().error(), modelTexts::searchIncomplete());
  EXPECT_EQ(missingPassages(f), 3);
}

// A reply that was asked for before an edit must not reach the index. The run is dropped quietly:
// it leaves no error, and the next run sends its passages again.
TEST(Preparation, AnEditDuringAHeldRequestStoresNoneOfIt) {
  IntelligenceFixture f;
  startConnected(f, 3);
  // The held reply has a vector for each of the three passages, so it is the edit, not a short
  // answer, that keeps it from being stored.
  f.server.queue(Reply::held(
      testing::ModelTestServer::embeddingsReply({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 4)));
  f.intelligence().schedulePreparation(true);
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.server.heldCount() == 1; }));
  // An edit: the run in flight is superseded.
  testing::addThought(f.host->collection, QStringLiteral("New"), QStringLiteral("New"), 5000, {});
  f.intelligence().schedulePreparation(true);
  f.server.releaseHeld();
  ASSERT_TRUE(testing::runUntil([&] { return !f.intelligence().preparing(); }));
  testing::drainEvents();
  EXPECT_EQ(f.intelligence().error(), std::nullopt);
  // The three passages whose reply was dropped and the new thought's.
  EXPECT_EQ(missingPassages(f), 4);
  // The next run embeds everything still missing.
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(
      testing::runUntil([&] { return f.intelligence().status() == QStringLiteral("Ready \u00B7 4 thoughts"); }));
  // Four passages fit in one batch, so the last request holds all of them.
  EXPECT_EQ(f.server.requests().back().inputs().size(), 4);
  EXPECT_EQ(missingPassages(f), 0);
}

// Each call starts the 1400 ms wait afresh, so calls 500 ms apart never let it run out. The
// revision goes up with each call all the same, without waiting for the run.
TEST(Preparation, ABurstOfChangesLeadsToOneRunAfterTheLast) {
  IntelligenceFixture f;
  startConnected(f, 2);
  const std::int64_t before = f.intelligence().indexRevision();
  for (int i = 0; i < 10; ++i) {
    f.intelligence().schedulePreparation(true);
    f.delays.advance(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(f.intelligence().indexRevision(), before + 10);
  EXPECT_FALSE(f.intelligence().preparing());
  // 500 ms have passed since the last call, so this makes 1399 and the next single millisecond
  // reaches 1400.
  f.delays.advance(std::chrono::milliseconds(899));
  EXPECT_FALSE(f.intelligence().preparing());
  f.delays.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(f.intelligence().preparing());
  ASSERT_TRUE(testing::runUntil([&] { return !f.intelligence().preparing(); }));
  testing::drainEvents();
  EXPECT_EQ(f.server.count("/v1/embeddings"), 1);
}

// With no key, scheduling leaves no delay waiting, and prepare() answers with the setup error.
TEST(Preparation, WithoutAKeyNothingIsScheduledAndPrepareSaysWhy) {
  IntelligenceFixture f;
  f.start();
  f.intelligence().schedulePreparation(true);
  EXPECT_EQ(f.delays.pending(), 0);
  EXPECT_EQ(f.intelligence().indexRevision(), 1);
  auto result = testing::awaitFuture(f.intelligence().prepare());
  EXPECT_EQ(testing::errorOf(result), ModelError::setup());

  IntelligenceFixture restoring;
  // The key is still being loaded here, so it is not yet known whether there is one. prepare()
  // then reports that it is restoring, not that setup is needed, and starts nothing.
  restoring.credentials.holdLoads = true;
  restoring.start();
  auto waiting = testing::awaitFuture(restoring.intelligence().prepare());
  EXPECT_EQ(testing::errorOf(waiting), ModelError::message(modelTexts::restoring()));
  EXPECT_FALSE(restoring.intelligence().preparing());
}

// After a reset the stored vectors are gone and a new preparation is scheduled without a call from
// the test.
TEST(Preparation, AResetEmptiesTheIndexAndPreparesAgain) {
  IntelligenceFixture f;
  startConnected(f, 2);
  f.intelligence().schedulePreparation(true);
  f.delays.advance(std::chrono::milliseconds(1400));
  ASSERT_TRUE(testing::runUntil([&] { return f.intelligence().status().startsWith(QStringLiteral("Ready \u00B7")); }));
  f.intelligence().resetIndex();
  // Once the reset is done, a preparation waits again beside the naming pass.
  ASSERT_TRUE(testing::runUntil([&] { return f.delays.pending() == 2; }));
  // Checked before the delay is advanced, while the index is still empty. Afterwards the new run
  // would fill it again.
  EXPECT_EQ(missingPassages(f), 2);
  f.delays.advance(std::chrono::milliseconds(1400));
  // The first run made one request for both passages, so a second one shows that they were sent
  // again.
  ASSERT_TRUE(testing::runUntil([&] { return f.server.count("/v1/embeddings") == 2; }));
}

} // namespace
} // namespace velmora

// Reading canvas cards against the test server: what the request carries,
// and answers that decode, fail or are not grounded.

#include "Velmora/intelligence/CanvasReadingCall.h"
#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/intelligence/Intelligence.h"

#include "tests/Velmora/intelligence/CanvasReadingsFixture.h"
#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::IntelligenceFixture;
using Reply = testing::ModelTestServer::Reply;

// The model's answer travels as text inside the response, so the object is first turned into
// compact JSON and then wrapped as a single piece of output text.
Reply readingReply(const QJsonObject& answer) {
  return testing::ModelTestServer::responsesReply(
      {QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))});
}

// The key is stored before the start, so the app comes up with a key it can send. The cards are
// listed as A, then B, and the tests count on that order when they queue replies.
void startWithCanvas(IntelligenceFixture& f) {
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  f.start();
  testing::addLongThought(f.host->collection, "A");
  testing::addLongThought(f.host->collection, "B");
  testing::addWorkspace(f.host->collection, "w1", {"A", "B"});
}

// The refresh finishes later, so the event loop runs until the callback sets the flag. A timeout
// leaves only this helper, as ASSERT does in any function, and the calling test goes on to its own
// checks.
void refreshAll(IntelligenceFixture& f) {
  bool done = false;
  f.intelligence().canvasReadings().refresh("w1", CancelToken(), {}, [&] { done = true; });
  ASSERT_TRUE(testing::runUntil([&] { return done; }));
}

TEST(CanvasReadingCall, TheInstructionsAreThreeParagraphs) {
  const QString text = CanvasReadingCall::instructions();
  // Size counts UTF-16 units and the next line counts UTF-8 bytes; the difference of four comes
  // from characters outside ASCII. Any edit to the wording must update these numbers.
  EXPECT_EQ(text.size(), 1947);
  EXPECT_EQ(text.toUtf8().size(), 1951);
  EXPECT_EQ(text.count(QLatin1Char('\n')), 2);
  EXPECT_FALSE(text.contains(QLatin1Char('"')));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Help someone think with their own writing on a canvas. All supplied")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("The app will display the original text using its ID.")));
}

TEST(CanvasReadingCall, TheRequestCarriesTheInputTheInstructionsAndTheSchema) {
  IntelligenceFixture f;
  startWithCanvas(f);
  f.server.queue(readingReply({{"overview", "Lines about A."},
                               {"supportingBlockIDs", QJsonArray{"A1", "A2"}},
                               {"focusBlockID", QJsonValue::Null}}));
  // Replies are handed out in the order they were queued, so this one answers for B. It leaves
  // focusBlockID out altogether, which decodes as well as the null sent for A.
  f.server.queue(readingReply({{"overview", "Lines about B."}, {"supportingBlockIDs", QJsonArray{"B1"}}}));
  refreshAll(f);

  ASSERT_EQ(f.server.count("/v1/responses"), 2);
  const QJsonObject body = f.server.requests().front().json();
  EXPECT_EQ(body.value("model").toString(), Intelligence::reasoningModel());
  EXPECT_EQ(body.value("instructions").toString(), CanvasReadingCall::instructions());
  EXPECT_EQ(body.value("text").toObject().value("format").toObject().value("schema").toObject(),
            CanvasReadingInput::schema());
  // The input is a string of JSON inside the JSON body, so it has to be parsed a second time
  // before its fields can be read.
  const QJsonObject input = QJsonDocument::fromJson(body.value("input").toString().toUtf8()).object();
  EXPECT_EQ(input.value("purpose").toString(), QStringLiteral("Moving"));
  EXPECT_EQ(input.value("passages").toArray().size(), 7);
  EXPECT_EQ(input.value("passages").toArray().first().toObject().value("id").toString(), QStringLiteral("A1"));
  // Without an earlier overview the key is left out entirely rather than sent as null.
  EXPECT_FALSE(input.contains("existingOverview"));
  EXPECT_EQ(f.server.requests().front().headers.value("authorization"), "Bearer sk-a");

  const CanvasReadings& readings = f.intelligence().canvasReadings();
  EXPECT_EQ(readings.records().at("w1/t:A").decision.supportingBlockIDs, (std::vector<QString>{"A1", "A2"}));
  EXPECT_EQ(readings.records().at("w1/t:B").decision.overview, QStringLiteral("Lines about B."));
}

// The first reply is valid JSON without the overview, and the second is a server error. Each card
// keeps its own failure under its key, and the first failure does not stop the reading of B.
// Nothing is recorded for either card.
TEST(CanvasReadingCall, FailuresBecomeTheCardsSentence) {
  IntelligenceFixture f;
  startWithCanvas(f);
  f.server.queue(readingReply({{"supportingBlockIDs", QJsonArray{"A1"}}}));
  f.server.queue(Reply::json(503, QJsonObject{}));
  refreshAll(f);
  const CanvasReadings& readings = f.intelligence().canvasReadings();
  EXPECT_TRUE(readings.records().empty());
  EXPECT_TRUE(readings.failures().value("w1/t:A").contains(QStringLiteral("overview")));
  EXPECT_EQ(readings.failures().value("w1/t:B"), modelTexts::serviceUnavailable(503));
}

// No key was stored before the start, so the call ends with the setup error. The empty request
// list shows that the check comes before anything is sent.
TEST(CanvasReadingCall, WithoutAKeyTheHeldKeyRuleAnswers) {
  IntelligenceFixture f;
  f.start();
  const auto result = testing::awaitFuture(CanvasReadingCall::read(f.intelligence(), CanvasReadingInput{}));
  EXPECT_EQ(testing::errorOf(result), ModelError::setup());
  EXPECT_EQ(f.server.requests().size(), 0u);
}

} // namespace
} // namespace velmora

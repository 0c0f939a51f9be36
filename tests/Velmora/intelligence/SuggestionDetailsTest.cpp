// Explanations of suggested cards: when one is asked for, which answer
// counts, what is written onto the card and what is remembered of failures.
// The model is a scripted asker (answers given by the test when it likes),
// and once the test server, for what the request carries.

#include "Velmora/intelligence/SuggestionDetails.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/SuggestionExplanationCall.h"
#include "core/foundation/Pending.h"

#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using testing::IntelligenceFixture;
using Decision = SuggestionExplanationDecision;
using Answer = ModelResult<Decision>;

// Each ask waits until the test answers it.
struct ScriptedAsker {
  // Within ScriptedAsker this name hides the Pending template. The input is kept so that a test
  // can compare the card's evidence with the fingerprints that were sent.
  struct Pending {
    SuggestionExplanationInput input;
    std::shared_ptr<Promise<Answer>> promise;
  };
  std::vector<Pending> asked;

  // The lambda holds `this`, so the ScriptedAsker must stay in place as long as the asker is used;
  // DetailsFixture declares `model` before `details`, so it is destroyed after it. The token is
  // ignored: a cancelled request still gets its answer, and dropping it is left to
  // SuggestionDetails.
  ExplanationAsker asker() {
    return [this](const SuggestionExplanationInput& input, const CancelToken&) {
      auto promise = std::make_shared<Promise<Answer>>();
      asked.push_back({input, promise});
      return promise->pending();
    };
  }
  void answer(std::size_t index, const Answer& answer) { asked.at(index).promise->fulfil(answer); }
};

// The quote is an exact part of S1, "Label every box by room.", so when a test sees this answer
// dropped, something other than the quote is the cause.
const Decision kGood{"Labels settle the plan's open question.", "S1", "every box by room"};

struct DetailsFixture {
  IntelligenceFixture f;
  ScriptedAsker model;
  std::unique_ptr<SuggestionDetails> details;
  const QString key = SuggestionDetails::key("W", ContentRef::thought("S"));

  DetailsFixture() {
    f.start();
    Collection& library = f.host->collection;
    testing::addThought(library, "K", "Plan", 1, {testing::textBlock("K1", "Move on the 3rd")});
    testing::addThought(library, "S", "Boxes", 2,
                        {testing::textBlock("S1", "Label every box by room."), testing::textBlock("S2", "Tape")});
    Workspace workspace;
    workspace.id = "W";
    workspace.title = "Moving";
    workspace.manualTitle = true;
    // The two flags are kept and suggested, in that order. S stands second, and card() and the
    // edits below rely on index 1.
    workspace.cards = {Card{ContentRef::thought("K"), 0, 0, true, false, {}, {}, {}},
                       Card{ContentRef::thought("S"), 300, 0, false, true, {}, {}, {}}};
    library.workspaces.set("W", workspace);
    details = std::make_unique<SuggestionDetails>(*f.host, model.asker());
  }

  Pending<void> refresh(const CancelToken& token = {}) {
    return details->refresh(ContentRef::thought("S"), "W", token);
  }
  // Looked up at each call, because the workspace in the library may be replaced between two
  // checks.
  const Card& card() const { return f.host->collection.workspaces.find("W")->cards[1]; }
  // Changes S2, not the quoted S1, so the quote in kGood can still be found after the edit.
  void editSuggested(const QString& text) {
    Block block = *f.host->collection.blocks.find("S2");
    block.text = text;
    f.host->collection.blocks.set("S2", block);
  }
  // Lets queued work run once a promise is fulfilled; checks on the outcome come after it.
  void settle() { testing::drainEvents(); }
};

TEST(SuggestionDetails, AVerifiedAnswerIsWrittenOntoTheCard) {
  DetailsFixture d;
  Pending<void> done = d.refresh();
  ASSERT_EQ(d.model.asked.size(), 1u);
  // Loading is already marked when refresh() returns, before the model has answered.
  EXPECT_TRUE(d.details->loading().contains(d.key));
  EXPECT_EQ(d.key, "W/t:S");
  d.model.answer(0, kGood);
  d.settle();
  EXPECT_TRUE(done.isFinished());
  EXPECT_FALSE(d.details->loading().contains(d.key));
  EXPECT_TRUE(d.details->failures().isEmpty());
  EXPECT_EQ(d.card().reason, kGood.reason);
  const SuggestionExplanationInput& sent = d.model.asked[0].input;
  // The fingerprints come from the input that was sent, so the evidence tells which state of the
  // writing the reason was given for.
  EXPECT_EQ(d.card().evidence,
            (SuggestionEvidence{"S1", "every box by room", sent.sourceFingerprint, sent.contextFingerprint}));
  // One assignment of the library, which the store takes without an undo step.
  EXPECT_EQ(d.f.host->assignments, 1);

  // Now current: asking again makes no call and changes nothing.
  d.refresh();
  EXPECT_EQ(d.model.asked.size(), 1u);
  EXPECT_FALSE(d.details->loading().contains(d.key));
}

// These cases are decided before the model is asked: the returned future is already finished
// without running the event loop, no change is signalled, and neither a loading mark nor a failure
// is left. A card qualifies when it is suggested and not kept, so the case of the kept card leaves
// `suggested` true and the last case leaves `kept` false.
TEST(SuggestionDetails, NothingIsAskedWhenNothingCanBeShown) {
  struct Case {
    const char* name;
    std::function<void(DetailsFixture&)> setUp;
  };
  const auto editWorkspace = [](DetailsFixture& d, const std::function<void(Workspace&)>& edit) {
    Workspace workspace = *d.f.host->collection.workspaces.find("W");
    edit(workspace);
    d.f.host->collection.workspaces.set("W", workspace);
  };
  const std::vector<Case> cases{
      {"read-only library", [](DetailsFixture& d) { d.f.host->readOnlyLibrary = true; }},
      {"workspace trashed",
       [&](DetailsFixture& d) { editWorkspace(d, [](Workspace& w) { w.trashed = Timestamp{3}; }); }},
      {"workspace missing", [](DetailsFixture& d) { d.f.host->collection.workspaces.remove("W"); }},
      {"card kept", [&](DetailsFixture& d) { editWorkspace(d, [](Workspace& w) { w.cards[1].kept = true; }); }},
      {"suggested writing trashed",
       [](DetailsFixture& d) {
         Thought thought = *d.f.host->collection.thoughts.find("S");
         thought.trashed = Timestamp{3};
         d.f.host->collection.thoughts.set("S", thought);
       }},
      {"card not suggested",
       [&](DetailsFixture& d) { editWorkspace(d, [](Workspace& w) { w.cards[1].suggested = false; }); }},
  };
  for (const Case& c : cases) {
    DetailsFixture d;
    c.setUp(d);
    int changes = 0;
    QObject::connect(d.details.get(), &SuggestionDetails::changed, d.details.get(), [&] { ++changes; });
    EXPECT_TRUE(d.refresh().isFinished()) << c.name;
    EXPECT_TRUE(d.model.asked.empty()) << c.name;
    EXPECT_EQ(changes, 0) << c.name;
    EXPECT_TRUE(d.details->loading().isEmpty()) << c.name;
    EXPECT_TRUE(d.details->failures().isEmpty()) << c.name;
  }
}

TEST(SuggestionDetails, OnlyTheNewestRequestCounts) {
  DetailsFixture d;
  // Both requests share one key, yet the second doesn't wait for the first or join it: two asks
  // are open at once.
  d.refresh();
  d.refresh();
  ASSERT_EQ(d.model.asked.size(), 2u);
  // The first returns first: dropped, and the key stays loading for the second.
  d.model.answer(0, std::unexpected(ModelError::message("First failed")));
  d.settle();
  EXPECT_TRUE(d.details->loading().contains(d.key));
  EXPECT_TRUE(d.details->failures().isEmpty());
  EXPECT_FALSE(d.card().reason);
  d.model.answer(1, kGood);
  d.settle();
  EXPECT_FALSE(d.details->loading().contains(d.key));
  EXPECT_EQ(d.card().reason, kGood.reason);

  // The other order: the newer answers first and writes; the older is dropped.
  DetailsFixture late;
  late.refresh();
  late.refresh();
  late.model.answer(1, kGood);
  late.settle();
  EXPECT_EQ(late.f.host->assignments, 1);
  // This answer would pass the check too, as its quote stands in S1; its age alone keeps it off
  // the card, and the count of assignments stays at 1.
  late.model.answer(0, Decision{"Something else entirely.", "S1", "every box by room"});
  late.settle();
  EXPECT_EQ(late.card().reason, kGood.reason);
  EXPECT_EQ(late.f.host->assignments, 1);
}

TEST(SuggestionDetails, FailuresAreRememberedUntilTheNextRequest) {
  DetailsFixture d;
  d.refresh();
  // "BOX" differs from the text in case, so the answer arrives but its quote can't be verified.
  // That is remembered as a failure with its own text, and nothing is written.
  d.model.answer(0, Decision{"Why", "S1", "every BOX by room"});
  d.settle();
  EXPECT_EQ(d.details->failures().value(d.key), suggestionDetailTexts::unverified());
  EXPECT_EQ(d.details->failure(d.key), suggestionDetailTexts::unverified());
  EXPECT_FALSE(d.card().reason);
  EXPECT_EQ(d.f.host->assignments, 0);

  // A new request clears the old failure at once, before its answer arrives, so the card isn't
  // shown as loading and failed together.
  d.refresh();
  EXPECT_TRUE(d.details->failures().isEmpty());
  EXPECT_TRUE(d.details->isLoading(d.key));
  d.model.answer(1, std::unexpected(ModelError::setup()));
  d.settle();
  EXPECT_EQ(d.details->failures().value(d.key), modelTexts::setup());
}

TEST(SuggestionDetails, AnswersAboutWritingThatMovedOnAreDropped) {
  struct Case {
    const char* name;
    std::function<void(DetailsFixture&)> meanwhile;
    CancelToken token;
  };
  // In the first case the quoted block is untouched, so the quote alone would still pass;
  // SuggestionDetails asks for more than SuggestionExplanationDecision::suggestion(), which
  // accepts an answer after an edit to another block. The empty function in the last case stands
  // for cancelling the token instead.
  const std::vector<Case> cases{
      {"suggested writing edited", [](DetailsFixture& d) { d.editSuggested("Tape and string"); }, {}},
      {"card kept",
       [](DetailsFixture& d) {
         Workspace workspace = *d.f.host->collection.workspaces.find("W");
         workspace.cards[1].kept = true;
         d.f.host->collection.workspaces.set("W", workspace);
       },
       {}},
      {"library became read-only", [](DetailsFixture& d) { d.f.host->readOnlyLibrary = true; }, {}},
      {"suggested writing trashed",
       [](DetailsFixture& d) {
         Thought thought = *d.f.host->collection.thoughts.find("S");
         thought.trashed = Timestamp{3};
         d.f.host->collection.thoughts.set("S", thought);
       },
       {}},
      {"popover closed", {}, {}},
  };
  for (const Case& c : cases) {
    DetailsFixture d;
    d.refresh(c.token);
    if (c.meanwhile)
      c.meanwhile(d);
    else
      c.token.cancel();
    d.model.answer(0, kGood);
    d.settle();
    // Dropped isn't failed: the loading mark goes, but no failure text appears and the library
    // isn't assigned.
    EXPECT_FALSE(d.details->loading().contains(d.key)) << c.name;
    EXPECT_TRUE(d.details->failures().isEmpty()) << c.name;
    EXPECT_EQ(d.f.host->assignments, 0) << c.name;
  }
  // A cancelled request records no failure either.
  DetailsFixture closed;
  CancelToken token;
  closed.refresh(token);
  token.cancel();
  closed.model.answer(0, std::unexpected(ModelError::message("Network down")));
  closed.settle();
  EXPECT_TRUE(closed.details->failures().isEmpty());
  EXPECT_TRUE(closed.details->loading().isEmpty());
}

TEST(SuggestionDetails, TheRequestCarriesTheInstructionsTheSchemaAndTheInput) {
  IntelligenceFixture f;
  f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
  f.start();
  testing::addThought(f.host->collection, "S", "Boxes", 2, {testing::textBlock("S1", "Label every box by room.")});
  // The workspace has no title and no kept card, which is why the purpose checked below is empty.
  Workspace workspace;
  workspace.id = "W";
  workspace.cards = {Card{ContentRef::thought("S"), 300, 0, false, true, {}, {}, {}}};
  f.host->collection.workspaces.set("W", workspace);
  // The quote in this reply is part of S1, so it passes the check and the reason ends up on the
  // card. It is queued before refresh() sends the request.
  f.server.queue(testing::ModelTestServer::responsesReply(
      {QStringLiteral(R"({"reason":"Boxes need labels.","blockID":"S1","quote":"every box by room"})")}));

  const Pending<void> done = f.intelligence().suggestionDetails().refresh(ContentRef::thought("S"), "W", CancelToken());
  ASSERT_TRUE(testing::runUntil([&] { return done.isFinished(); }));
  ASSERT_EQ(f.server.count("/v1/responses"), 1);
  // The first recorded request is taken, so the checks on it also show that no embedding request
  // went out before it.
  const QJsonObject body = f.server.requests().front().json();
  EXPECT_EQ(body.value("model").toString(), Intelligence::reasoningModel());
  EXPECT_EQ(body.value("instructions").toString(), SuggestionExplanationCall::instructions());
  EXPECT_EQ(SuggestionExplanationCall::instructions().size(), 868);
  EXPECT_EQ(body.value("text").toObject().value("format").toObject().value("schema").toObject(),
            SuggestionExplanationDecision::schema());
  const QJsonObject input = QJsonDocument::fromJson(body.value("input").toString().toUtf8()).object();
  EXPECT_EQ(input.value("passages").toArray().first().toObject().value("id").toString(), "S1");
  EXPECT_EQ(input.value("purpose").toString(), "");
  EXPECT_EQ(f.host->collection.workspaces.find("W")->cards[0].reason, "Boxes need labels.");

  // Without a key the held-key rule answers and nothing is sent.
  IntelligenceFixture keyless;
  keyless.start();
  // explain() is called directly, past SuggestionDetails, with an empty input: the missing key is
  // found before anything is sent, so no request of either kind reaches the server.
  const auto result = testing::awaitFuture(SuggestionExplanationCall::explain(keyless.intelligence(), {}));
  EXPECT_EQ(testing::errorOf(result), ModelError::setup());
  EXPECT_EQ(keyless.server.requests().size(), 0u);
}

} // namespace
} // namespace velmora

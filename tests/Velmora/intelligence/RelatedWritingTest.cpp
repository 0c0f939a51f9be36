// Related writing: the query, the request built from found writing (limits,
// titles, declined examples), the reading of answers, and the whole call
// against the test server (nothing sent without candidates; the
// instructions, the schema and the payload as the server receives them;
// seven valid answers giving seven suggestions).
#include "Velmora/intelligence/RelatedWriting.h"

#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/RelatedWritingCall.h"
#include "Velmora/intelligence/SuggestionExplanationCall.h"

#include "tests/Velmora/intelligence/IntelligenceFixture.h"

#include "core/model/Workspace.h"
#include "core/storage/TaskQueue.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmora::testing {
namespace {

using Reply = ModelTestServer::Reply;

// Thought K kept on workspace W ("Moving", chosen by hand), and `others`
// short thoughts T0… whose one block reads "Packing notes of Tn.".
struct RelatedLibrary {
  Collection library;
  Workspace workspace;

  // The block id is the thought's id plus "-1" and the title is the id itself; answer() and the
  // expected payload below are built on this pattern. With `others` at 0 the library holds K
  // alone, which is already kept, so nothing is left to suggest.
  explicit RelatedLibrary(int others) {
    addThought(library, QStringLiteral("K"), QStringLiteral("Kept"), 1,
               {textBlock(QStringLiteral("k1"), QStringLiteral("Moving to Lisbon in spring."))});
    for (int i = 0; i < others; ++i) {
      const QString id = QStringLiteral("T%1").arg(i);
      addThought(library, id, id, 1,
                 {textBlock(id + QStringLiteral("-1"), QStringLiteral("Packing notes of ") + id + QLatin1Char('.'))});
    }
    workspace.id = QStringLiteral("W");
    workspace.title = QStringLiteral("Moving");
    workspace.manualTitle = true;
    Card kept{ContentRef::thought(QStringLiteral("K"))};
    kept.kept = true;
    workspace.cards.push_back(kept);
    library.workspaces.set(workspace.id, workspace);
  }

  SuggestionWorkspaceContext context() const { return SuggestionWorkspaceContext(workspace, library); }
};

// Builds one entry as the model would return it. answer("T0") names t:T0, block T0-1 and the quote
// "Packing notes of T0", which leaves out the block's final full stop and so is a true part of its
// text. An empty `quote` means this default, so an entry with an empty quote can't be made here.
QJsonObject answer(const QString& thought, const QString& quote = {}) {
  return QJsonObject{
      {QStringLiteral("id"), QStringLiteral("t:") + thought},
      {QStringLiteral("reason"), QStringLiteral("Packing comes before moving.")},
      {QStringLiteral("blockID"), thought + QStringLiteral("-1")},
      {QStringLiteral("quote"), quote.isEmpty() ? QStringLiteral("Packing notes of ") + thought : quote}};
}

QJsonObject replyOf(const QJsonArray& answers) {
  return QJsonObject{{QStringLiteral("suggestions"), answers}};
}

TEST(RelatedWriting, InstructionsSchemaAndQuery) {
  const QString instructions = RelatedWriting::instructions();
  // The length pins the wording: 1281 units, of which the last 869 are a space and the explanation
  // instructions (868, checked in SuggestionDetailsTest), leaving 412 that belong to related
  // writing alone. A change of length in either text shows up here.
  EXPECT_EQ(instructions.size(), 1281);
  EXPECT_TRUE(instructions.startsWith(QStringLiteral("Select up to five useful related passages")));
  EXPECT_TRUE(instructions.endsWith(QStringLiteral(" ") + SuggestionExplanationCall::instructions()));

  const QByteArray schema = QJsonDocument(RelatedWriting::schema()).toJson(QJsonDocument::Compact);
  EXPECT_EQ(
      schema,
      QByteArray(R"({"additionalProperties":false,"properties":{"suggestions":{"items":{"additionalProperties":false,)"
                 R"("properties":{"blockID":{"type":"string"},"id":{"type":"string"},"quote":{"type":"string"},)"
                 R"("reason":{"type":"string"}},"required":["id","reason","blockID","quote"],"type":"object"},)"
                 R"("type":"array"}},"required":["suggestions"],"type":"object"})"));

  RelatedLibrary related(0);
  const SuggestionWorkspaceContext context = related.context();
  EXPECT_EQ(RelatedWriting::searchQuery(related.workspace, context),
            QStringLiteral("User purpose: Moving\n") + context.searchText);
  // Only a title chosen by hand counts as a purpose. The context was made before this switch, so
  // its search text is the same and the lost first line is the sole difference.
  related.workspace.manualTitle = false;
  EXPECT_EQ(RelatedWriting::searchQuery(related.workspace, context), context.searchText);
}

TEST(RelatedWriting, TheRequestKeepsTheFirst48EligibleCandidates) {
  RelatedLibrary related(60);
  // Declined: a thought without title or text.
  addThought(related.library, QStringLiteral("X"), QString(), 1, {textBlock(QStringLiteral("x1"), QString())});
  related.workspace.declined.insert(ContentRef::thought(QStringLiteral("X")));
  // K leads the list but is kept on the workspace, so it is passed over without using up a place.
  // T0 to T47 then fill the 48 places, and T48 to T59 are left out.
  std::vector<ContentRef> found{ContentRef::thought(QStringLiteral("K"))};
  for (int i = 0; i < 60; ++i) found.push_back(ContentRef::thought(QStringLiteral("T%1").arg(i)));
  const std::optional<RelatedWriting::Request> request =
      RelatedWriting::prepare(found, related.workspace, related.library, related.context());
  ASSERT_TRUE(request);
  ASSERT_EQ(request->candidates.size(), 48u);
  EXPECT_EQ(request->candidates.front(), ContentRef::thought(QStringLiteral("T0")));
  EXPECT_EQ(request->inputs.size(), 48u);

  const QJsonObject payload = QJsonDocument::fromJson(request->payload).object();
  EXPECT_EQ(payload.value(QStringLiteral("manualPurpose")).toString(), QStringLiteral("Moving"));
  EXPECT_EQ(payload.value(QStringLiteral("declinedInThisContext")).toArray(),
            QJsonArray{QStringLiteral("Untitled thought: ")});
  const QJsonArray candidates = payload.value(QStringLiteral("candidates")).toArray();
  ASSERT_EQ(candidates.size(), 48);
  EXPECT_EQ(candidates.first().toObject(),
            (QJsonObject{{QStringLiteral("id"), QStringLiteral("t:T0")},
                         {QStringLiteral("source"), QStringLiteral("T0")},
                         {QStringLiteral("passages"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("T0-1")},
                                                 {QStringLiteral("text"), QStringLiteral("Packing notes of T0.")}}}}}));

  // An answer naming the 49th is ignored.
  const std::vector<Suggestion> accepted = RelatedWriting::accept(
      replyOf({answer(QStringLiteral("T48")), answer(QStringLiteral("T47"))}), *request, related.library);
  // T48 exists in the library and its answer is well formed, so the refusal rests on the request's
  // candidate list. A refused entry does not spoil the one after it.
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted.front().ref, ContentRef::thought(QStringLiteral("T47")));

  CancelToken cancelled;
  cancelled.cancel();
  EXPECT_FALSE(RelatedWriting::prepare(found, related.workspace, related.library, related.context(), cancelled));
}

TEST(RelatedWriting, ReadingAnswers) {
  RelatedLibrary related(3);
  // T0 has a second block, offered on its own as well.
  Thought t0 = *related.library.thoughts.find(QStringLiteral("T0"));
  Block second = textBlock(QStringLiteral("T0-2"), QStringLiteral("Label every box by room."));
  t0.blocks.push_back(second.id);
  related.library.blocks.set(second.id, second);
  // t0 is a copy, so the longer block list has to be put back; the thought holds block ids, the
  // text sits with the block.
  related.library.thoughts.set(t0.id, t0);
  const std::vector<ContentRef> found{
      ContentRef::thought(QStringLiteral("T0")), ContentRef::block(QStringLiteral("T0-2")),
      ContentRef::thought(QStringLiteral("T1")), ContentRef::thought(QStringLiteral("T2"))};
  const RelatedWriting::Request request =
      *RelatedWriting::prepare(found, related.workspace, related.library, related.context());
  // "b:" marks a suggestion of a single block, where "t:" marks a thought. This entry is valid in
  // itself, so in the cases below it loses just when T0 has already been accepted.
  const QJsonObject blockAnswer{{QStringLiteral("id"), QStringLiteral("b:T0-2")},
                                {QStringLiteral("reason"), QStringLiteral("Labels save time.")},
                                {QStringLiteral("blockID"), QStringLiteral("T0-2")},
                                {QStringLiteral("quote"), QStringLiteral("Label every box")}};
  QJsonObject numbered = answer(QStringLiteral("T2"));
  numbered.insert(QStringLiteral("quote"), 7);
  const auto refsOf = [&](const QJsonObject& reply) {
    std::vector<QString> ids;
    for (const Suggestion& suggestion : RelatedWriting::accept(reply, request, related.library))
      ids.push_back(suggestion.ref.id());
    return ids;
  };
  struct Case {
    const char* name;
    QJsonObject reply;
    std::vector<QString> expected;
  };
  // There are two kinds of failure here. An entry whose quote or id doesn't check out is dropped
  // alone, and in the second case that frees T0's place for its block T0-2. An entry of the wrong
  // shape refuses the whole reply, so even the valid T1 before it is lost. K and T9 weren't in
  // `found`, so neither counts as offered.
  const std::vector<Case> cases{
      {"two for one thought: the first", replyOf({answer("T0"), blockAnswer, answer("T1")}), {"t:T0", "t:T1"}},
      {"the first fails: the second", replyOf({answer("T0", "not in the text"), blockAnswer}), {"b:T0-2"}},
      {"an id never sent", replyOf({answer("K"), answer("T9"), answer("T1")}), {"t:T1"}},
      {"a number empties the reply", replyOf({answer("T1"), numbered}), {}},
      {"not an array", QJsonObject{{QStringLiteral("suggestions"), QStringLiteral("none")}}, {}},
      {"no suggestions member", QJsonObject{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(refsOf(c.reply), c.expected) << c.name;
}

// ---- against the test server ----

struct RelatedServerFixture {
  IntelligenceFixture f;
  RelatedLibrary related;
  std::shared_ptr<TaskQueue> worker = std::make_shared<TaskQueue>();

  explicit RelatedServerFixture(int others) : related(others) {
    f.credentials.stored = CredentialLoad::saved(QStringLiteral("sk-a"));
    // The query lies along the first axis; all writing close to it.
    f.server.setHandler([this](const ModelTestServer::Request& request) {
      if (request.path.endsWith("/responses")) {
        QJsonArray answers;
        for (int i = 0; i < 7; ++i) answers.append(answer(QStringLiteral("T%1").arg(i)));
        return ModelTestServer::responsesReply(
            {QString::fromUtf8(QJsonDocument(replyOf(answers)).toJson(QJsonDocument::Compact))});
      }
      QJsonArray data;
      const QStringList texts = request.inputs();
      for (int i = 0; i < texts.size(); ++i) {
        // The query is known by the first line that searchQuery() writes for a hand-chosen title,
        // so this depends on manualTitle staying true. For the two vectors the dot product is 0.9
        // and the lengths are 1 and about 0.906, a cosine of about 0.994.
        const bool query = texts[i].startsWith(QStringLiteral("User purpose: "));
        data.append(QJsonObject{
            {QStringLiteral("object"), QStringLiteral("embedding")},
            {QStringLiteral("index"), i},
            {QStringLiteral("embedding"), query ? QJsonArray{1.0, 0.0, 0.0, 0.0} : QJsonArray{0.9, 0.1, 0.0, 0.0}}});
      }
      return Reply::json(
          200, QJsonObject{{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), data}});
    });
    f.start();
    f.host->collection = related.library;
    // The library is put on the host first, then preparation is scheduled and its delay moved on
    // by 1400 ms rather than slept through. Another order could leave the writing unprepared when
    // ask() runs.
    f.intelligence().schedulePreparation(false);
    f.delays.advance(std::chrono::milliseconds(1400));
    // A constructor can't use ASSERT, which returns from the function, so a failed wait is
    // reported and the test goes on. The status is checked along with preparing(), since not
    // preparing alone could also mean that no preparation has taken place.
    EXPECT_TRUE(runUntil([&] {
      return !f.intelligence().preparing() && f.intelligence().status().startsWith(QStringLiteral("Ready"));
    }));
  }

  ModelResult<std::vector<Suggestion>> ask() {
    return awaitFuture(RelatedWritingCall::suggestions(f.intelligence(), f.host->collection, related.workspace,
                                                       related.context(), worker));
  }
};

TEST(RelatedWritingCall, NoCandidatesSendsNothing) {
  RelatedServerFixture fixture(0);
  const ModelResult<std::vector<Suggestion>> found = fixture.ask();
  ASSERT_TRUE(found) << errorOf(found).text.toStdString();
  // Finding nothing is a success with an empty list, not an error. The count below covers the
  // answer requests alone; embedding requests are not ruled out.
  EXPECT_TRUE(found->empty());
  EXPECT_EQ(fixture.f.server.count("/v1/responses"), 0);
}

TEST(RelatedWritingCall, SevenValidAnswersGiveSevenSuggestions) {
  RelatedServerFixture fixture(7);
  const ModelResult<std::vector<Suggestion>> found = fixture.ask();
  ASSERT_TRUE(found) << errorOf(found).text.toStdString();
  // Seven come back although the instructions ask for up to five: that number is a request to the
  // model, and the result isn't cut to it.
  ASSERT_EQ(found->size(), 7u);
  EXPECT_EQ(found->front().ref, ContentRef::thought(QStringLiteral("T0")));
  ASSERT_TRUE(found->front().evidence);
  EXPECT_EQ(found->front().evidence->quote, QStringLiteral("Packing notes of T0"));

  ASSERT_EQ(fixture.f.server.count("/v1/responses"), 1);
  QJsonObject body;
  for (const ModelTestServer::Request& request : fixture.f.server.requests())
    if (request.path == "/v1/responses") body = request.json();
  EXPECT_EQ(body.value(QStringLiteral("instructions")).toString(), RelatedWriting::instructions());
  EXPECT_EQ(body.value(QStringLiteral("text"))
                .toObject()
                .value(QStringLiteral("format"))
                .toObject()
                .value(QStringLiteral("schema"))
                .toObject(),
            RelatedWriting::schema());
  // "input" is a string that itself holds JSON, so it is parsed a second time.
  const QJsonObject payload = QJsonDocument::fromJson(body.value(QStringLiteral("input")).toString().toUtf8()).object();
  EXPECT_EQ(payload.value(QStringLiteral("manualPurpose")).toString(), QStringLiteral("Moving"));
  EXPECT_FALSE(payload.value(QStringLiteral("candidates")).toArray().isEmpty());
}

} // namespace
} // namespace velmora::testing

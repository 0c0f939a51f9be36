// The model client against a real HTTP server on 127.0.0.1: what is sent,
// how every status and network failure reads, and how structured output is
// joined.

#include "Velmora/intelligence/ModelClient.h"
#include "Velmora/intelligence/EmbeddingsCall.h"
#include "Velmora/intelligence/NetworkModelTransport.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"
#include "tests/support/ModelTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ModelTestServer;
using Reply = ModelTestServer::Reply;

// Members are made in the order they are declared, so the server and the transport must come
// before the client that is built from them. The 45 s time-out is longer than the 10 s awaitFuture
// waits, so it never decides a result here.
struct ClientFixture {
  ModelTestServer server;
  NetworkModelTransport transport;
  ModelClient client{transport, ModelEndpoint{server.base(), std::chrono::milliseconds(45000)}};
};

// The path is added to the endpoint's base, which already ends in "/v1/". The authorization value
// has two spaces because one belongs to "Bearer " and the other is the first character of the key.
TEST(ModelClient, SendsAnAuthenticatedPostOfTheBodyToThePath) {
  ClientFixture f;
  ASSERT_TRUE(f.server.listening());
  const QByteArray body = R"({"a":1})";
  auto result =
      testing::awaitFuture(f.client.requestData(QStringLiteral("embeddings"), body, QStringLiteral(" sk-x ")));
  ASSERT_TRUE(result.has_value());
  ASSERT_EQ(f.server.requests().size(), 1u);
  const auto& request = f.server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/embeddings");
  // The key as given: the client trims nothing.
  EXPECT_EQ(request.headers.value("authorization"), "Bearer  sk-x");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  EXPECT_EQ(request.body, body);
}

// Only 401, 403 and 429 have sentences of their own; every other status here goes into the general
// one with its number. A redirect counts as such a failure too.
TEST(ModelClient, EveryStatusOutsideTwoHundredsReadsAsItsSentence) {
  struct StatusCase {
    int status;
    QString message;
  };
  const std::vector<StatusCase> cases = {
      {401, modelTexts::keyRejected()},
      {403, modelTexts::keyRejected()},
      {429, modelTexts::usageLimit()},
      {302, QStringLiteral("OpenAI is unavailable (302). Try again later. Your writing is saved on this computer.")},
      {402, QStringLiteral("OpenAI is unavailable (402). Try again later. Your writing is saved on this computer.")},
      {404, QStringLiteral("OpenAI is unavailable (404). Try again later. Your writing is saved on this computer.")},
      {408, QStringLiteral("OpenAI is unavailable (408). Try again later. Your writing is saved on this computer.")},
      {500, QStringLiteral("OpenAI is unavailable (500). Try again later. Your writing is saved on this computer.")},
      {503, QStringLiteral("OpenAI is unavailable (503). Try again later. Your writing is saved on this computer.")},
  };
  // One fixture serves all cases, because the connection count at the end only means something
  // when they share a client.
  ClientFixture f;
  for (const StatusCase& c : cases) {
    Reply reply = Reply::raw(c.status, R"({"error":{"message":"no"}})");
    // A redirect is never followed, so the key never goes elsewhere.
    if (c.status == 302) reply.headers.append({"Location", f.server.base().toString().toUtf8() + "elsewhere"});
    // Each reply is queued just before its request, so replies and cases stay paired.
    f.server.queue(reply);
    auto result = testing::awaitFuture(f.client.requestData(QStringLiteral("responses"), "{}", QStringLiteral("k")));
    ASSERT_FALSE(result.has_value()) << c.status;
    EXPECT_EQ(testing::errorOf(result), ModelError::message(c.message)) << c.status;
  }
  // One request for each case shows that no failure was sent again and that the redirect led to no
  // second request.
  EXPECT_EQ(f.server.requests().size(), cases.size());
  // Keep-alive: one connection carried them all.
  EXPECT_EQ(f.server.connections(), 1);
}

// requestData() hands over the bytes without looking at them, while request() also parses them and
// insists on an object. The same empty body is therefore a success for the first and an error for
// the second.
TEST(ModelClient, TwoHundredsReturnTheBodyAsItIsEvenEmpty) {
  ClientFixture f;
  // Replies are used in the order they were queued: the 204 answers requestData() and the empty
  // 200 answers request().
  f.server.queue(Reply::raw(204, {}));
  f.server.queue(Reply::raw(200, {}));
  auto empty = testing::awaitFuture(f.client.requestData(QStringLiteral("responses"), "{}", QStringLiteral("k")));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->isEmpty());
  // request() needs an object: an empty body is unreadable, as is an array.
  auto object = testing::awaitFuture(f.client.request(QStringLiteral("responses"), {}, QStringLiteral("k")));
  EXPECT_EQ(testing::errorOf(object), ModelError::message(modelTexts::unreadable()));
  // Valid JSON is not enough: an array at the top level is refused like a body that does not
  // parse.
  f.server.queue(Reply::raw(200, "[1,2]"));
  auto array = testing::awaitFuture(f.client.request(QStringLiteral("responses"), {}, QStringLiteral("k")));
  EXPECT_EQ(testing::errorOf(array), ModelError::message(modelTexts::unreadable()));
}

// Three different network failures must read as the same sentence: a refused connection, one
// closed without an answer, and one that stays silent.
TEST(ModelClient, RefusedClosedAndSilentConnectionsCannotReachTheService) {
  // Nothing listens on a port that was just released.
  QTcpServer probe;
  // Port 0 lets the system choose a free port. Its number is noted before the probe closes and
  // gives it up.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  NetworkModelTransport transport;
  ModelClient refused(transport, {QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(port)), std::chrono::seconds(5)});
  auto result = testing::awaitFuture(refused.requestData(QStringLiteral("embeddings"), "{}", QStringLiteral("k")));
  EXPECT_EQ(testing::errorOf(result), ModelError::message(modelTexts::unreachable()));

  ModelTestServer server;
  // 300 ms keeps the silent case well within the 10 s that awaitFuture allows.
  ModelClient client(transport, {server.base(), std::chrono::milliseconds(300)});
  // Qt sends a request again once when its connection closes unanswered.
  server.setHandler([](const ModelTestServer::Request&) { return Reply::close(); });
  result = testing::awaitFuture(client.requestData(QStringLiteral("embeddings"), "{}", QStringLiteral("k")));
  EXPECT_EQ(testing::errorOf(result), ModelError::message(modelTexts::unreachable()));
  // The idle time-out (short here) ends a request that gets no answer.
  server.queue(Reply::hang());
  result = testing::awaitFuture(client.requestData(QStringLiteral("embeddings"), "{}", QStringLiteral("k")));
  EXPECT_EQ(testing::errorOf(result), ModelError::message(modelTexts::unreachable()));
}

// A cancelled request also ends without an answer, so it could be taken for a lost connection. The
// result has to keep the two apart.
TEST(ModelClient, ACancelledCallIsACancellationNeverAConnectionMessage) {
  ModelTestServer server;
  NetworkModelTransport transport;
  // The time-out is longer than awaitFuture's 10 s, so only the cancellation can end the call in
  // time.
  ModelClient client(transport, {server.base(), std::chrono::seconds(30)});
  server.queue(Reply::hang());
  CancelToken token;
  auto future = client.requestData(QStringLiteral("embeddings"), "{}", QStringLiteral("k"), token);
  // Waits until the server has the request, so that the cancellation meets a call already under
  // way and not one still to be sent.
  ASSERT_TRUE(testing::runUntil([&] { return server.requests().size() == 1; }));
  token.cancel();
  auto result = testing::awaitFuture(future);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().isCancellation());
}

// A line break in the key would end the authorization header and let the rest be read as a header
// of its own. Such keys are refused before anything is sent, with the same sentence as a key the
// service rejects.
TEST(ModelClient, KeysThatWouldWriteHeadersAndPlainRemoteAddressesSendNothing) {
  ClientFixture f;
  // QStringLiteral takes its length from the literal, so the null character stays inside the third
  // key and does not cut it short.
  for (const QString& key :
       {QStringLiteral("sk-a\r\nX-Evil: 1"), QStringLiteral("sk-a\nb"), QStringLiteral("sk\u0000x")}) {
    auto result = testing::awaitFuture(f.client.requestData(QStringLiteral("embeddings"), "{}", key));
    EXPECT_EQ(testing::errorOf(result), ModelError::message(modelTexts::keyRejected()));
  }
  // Checked after all three keys: the refusals came from the client, as the server saw no request.
  EXPECT_TRUE(f.server.requests().empty());
  // Plain http is allowed for a loopback address, on any port such as 8080 here, but not for a
  // remote host, where the key would travel unencrypted.
  EXPECT_FALSE((ModelEndpoint{QUrl(QStringLiteral("http://api.example.com/v1/"))}.isAllowed()));
  EXPECT_TRUE((ModelEndpoint{QUrl(QStringLiteral("http://[::1]:8080/v1/"))}.isAllowed()));
  EXPECT_TRUE(ModelEndpoint::openAI().isAllowed());
  EXPECT_EQ(ModelEndpoint::openAI().address(QStringLiteral("responses")).toString(),
            QStringLiteral("https://api.openai.com/v1/responses"));
}

TEST(ModelClient, StructuredOutputSendsTheRequestShapeAndJoinsEveryText) {
  ClientFixture f;
  const QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")}};
  // Neither text is valid JSON alone; only the two joined in order give {"title":"Plan"}.
  f.server.queue(ModelTestServer::responsesReply({QStringLiteral("{\"title\":"), QStringLiteral("\"Plan\"}")}));
  auto answer = testing::awaitFuture(f.client.jsonResponse(QStringLiteral("m"), QStringLiteral("Do it."),
                                                           QStringLiteral("Input"), schema, QStringLiteral("k")));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->value(QStringLiteral("title")).toString(), QStringLiteral("Plan"));
  const QJsonObject sent = f.server.requests().front().json();
  EXPECT_EQ(f.server.requests().front().path, "/v1/responses");
  // Shows that the client sends exactly what the builder makes. This alone would still pass if the
  // builder changed, so the checks below fix the fields themselves.
  EXPECT_EQ(sent, ModelClient::structuredOutputBody(QStringLiteral("m"), QStringLiteral("Do it."),
                                                    QStringLiteral("Input"), schema));
  EXPECT_EQ(sent.value(QStringLiteral("store")), QJsonValue(false));
  EXPECT_EQ(sent.value(QStringLiteral("reasoning")).toObject().value(QStringLiteral("effort")).toString(),
            QStringLiteral("none"));
  const QJsonObject format = sent.value(QStringLiteral("text")).toObject().value(QStringLiteral("format")).toObject();
  EXPECT_EQ(format.value(QStringLiteral("type")).toString(), QStringLiteral("json_schema"));
  EXPECT_EQ(format.value(QStringLiteral("name")).toString(), QStringLiteral("result"));
  EXPECT_EQ(format.value(QStringLiteral("strict")), QJsonValue(true));
  EXPECT_EQ(format.value(QStringLiteral("schema")).toObject(), schema);
}

// Texts are joined in order with nothing between them, whatever the type of their entry, and the
// whole is parsed only then. The result must be an object, so "[1]" is unreadable although it is
// valid JSON.
TEST(ModelClient, StructuredAnswersAreJoinedAcrossItemsAndEntries) {
  // Calls the parser directly on a decoded reply, so these cases need no server.
  auto parse = [](const char* json) { return ModelClient::structuredAnswer(QJsonDocument::fromJson(json).object()); };
  struct JoinCase {
    const char* reply;
    bool readable;
  };
  const std::vector<JoinCase> cases = {
      // Split over two output items.
      {R"({"output":[{"content":[{"text":"{\"a\":"}]},{"content":[{"text":"1}"}]}]})", true},
      // Another kind of entry with text joins in; entries without text don't.
      {R"({"output":[{"content":[{"type":"refusal","text":"{\"a\""},{"type":"x"},{"text":":1}"}]}]})", true},
      // A reasoning item alone: nothing to parse.
      {R"({"output":[{"type":"reasoning","summary":[]}]})", false},
      {R"({"output":"nope"})", false},
      {R"({"output":[{"content":[{"text":"[1]"}]}]})", false},
      {R"({"output":[{"content":[{"text":"not json"}]}]})", false},
  };
  for (const JoinCase& c : cases) {
    auto answer = parse(c.reply);
    EXPECT_EQ(answer.has_value(), c.readable) << c.reply;
    if (c.readable)
      EXPECT_EQ(answer->value(QStringLiteral("a")).toInt(), 1);
    else
      EXPECT_EQ(answer.error(), ModelError::message(modelTexts::unreadable()));
  }
}

// The row with index 1 comes first in the reply, yet [1, 2] with index 0 must be the first vector,
// because callers match vectors to texts by position.
TEST(EmbeddingsCall, SendsTheTextsAndReturnsVectorsInInputOrder) {
  ClientFixture f;
  // Rows out of order are accepted and put in input order.
  f.server.queue(Reply::raw(200, R"({"data":[{"index":1,"embedding":[3,4]},{"index":0,"embedding":[1,2]}]})"));
  auto vectors = testing::awaitFuture(embeddings::fetch(f.client, {QStringLiteral("a"), QStringLiteral("b")},
                                                        QStringLiteral("k"), QStringLiteral("text-embedding-3-large")));
  ASSERT_TRUE(vectors.has_value());
  EXPECT_EQ(*vectors, (std::vector<EmbeddingVector>{{1, 2}, {3, 4}}));
  const auto& request = f.server.requests().front();
  EXPECT_EQ(request.path, "/v1/embeddings");
  // Compares the whole object, so an additional field in the request would fail as well as a
  // missing one.
  EXPECT_EQ(request.json(),
            (QJsonObject{{QStringLiteral("model"), QStringLiteral("text-embedding-3-large")},
                         {QStringLiteral("input"), QJsonArray{QStringLiteral("a"), QStringLiteral("b")}},
                         {QStringLiteral("encoding_format"), QStringLiteral("float")}}));
}

// Two kinds of refusal are kept apart. Well-formed rows that do not make one full set for the
// inputs are incomplete; a reply without rows of the right types is unreadable.
TEST(EmbeddingsCall, RepliesAreCheckedForOrderCompletenessAndShape) {
  // The two vectors differ by one value, to show that all rows of a reply must have the same
  // length.
  const std::vector<double> full(3072, 0.5);
  const std::vector<double> shorter(3071, 0.5);
  auto row = [](int index, const std::vector<double>& values) {
    QJsonArray array;
    for (double v : values) array.append(v);
    return QJsonObject{{QStringLiteral("index"), index}, {QStringLiteral("embedding"), array}};
  };
  // An empty list of rows still gives a "data" array, so that case is incomplete and not
  // unreadable.
  auto reply = [](const QJsonArray& rows) {
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), rows}}).toJson(QJsonDocument::Compact);
  };
  struct ReplyCase {
    QByteArray bytes;
    QString error; // empty: accepted
  };
  // Two vectors are expected, so the indexes must be 0 and 1, once each. Rows 0 and 2 have the
  // right count but leave out 1; rows 0 and 0 repeat one. An index given as "0" or 0.5 is not a
  // whole number, and one text among the values makes the reply unreadable.
  const std::vector<ReplyCase> cases = {
      {reply({row(0, {1}), row(1, {2})}), {}},
      {reply({row(0, {1}), row(2, {2})}), modelTexts::searchIncomplete()},
      {reply({row(0, {1}), row(1, {2}), row(2, {3})}), modelTexts::searchIncomplete()},
      {reply({row(0, {1}), row(0, {2})}), modelTexts::searchIncomplete()},
      {reply({row(0, full), row(1, shorter)}), modelTexts::searchIncomplete()},
      {reply({row(0, {}), row(1, {})}), modelTexts::searchIncomplete()},
      {reply({}), modelTexts::searchIncomplete()},
      {"not json", modelTexts::searchUnreadable()},
      {R"({"object":"list"})", modelTexts::searchUnreadable()},
      {R"({"data":[{"index":"0","embedding":[1]},{"index":1,"embedding":[1]}]})", modelTexts::searchUnreadable()},
      {R"({"data":[{"index":0.5,"embedding":[1]},{"index":1,"embedding":[1]}]})", modelTexts::searchUnreadable()},
      {R"({"data":[{"index":0,"embedding":[1,"x"]},{"index":1,"embedding":[1,2]}]})", modelTexts::searchUnreadable()},
      // A number too large for a double reads as infinity, which no vector holds.
      {R"({"data":[{"index":0,"embedding":[1e999]},{"index":1,"embedding":[1]}]})", {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The 2 is the number of texts asked for, against which the rows are checked.
    auto decoded = embeddings::decode(cases[i].bytes, 2);
    // The infinity case is known by being last, so new cases must go before it.
    if (i == cases.size() - 1) {
      // Either refusal is sound; acceptance is not.
      EXPECT_FALSE(decoded.has_value());
      // Its error field is empty, which the check below would take to mean that the reply is
      // accepted.
      continue;
    }
    if (cases[i].error.isEmpty())
      EXPECT_TRUE(decoded.has_value()) << i;
    else {
      // Must stop the test when the reply was accepted, because there is no error to read then.
      ASSERT_FALSE(decoded.has_value()) << i;
      EXPECT_EQ(decoded.error(), ModelError::message(cases[i].error)) << i;
    }
  }
}

} // namespace
} // namespace velmora

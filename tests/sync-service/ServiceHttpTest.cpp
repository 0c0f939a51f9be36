// The service's HTTP: the request head reader's table of what it takes and
// what it refuses, and the running service answering malformed, oversized,
// misrouted and slow requests with JSON errors and the statuses the program
// maps to its sentences, never falling over, and going on serving.
#include "ServiceFixture.h"

#include "sync-service/service/HttpRequestHead.h"

namespace velmora::service::testing {
namespace {

// Calls the reader directly on byte strings, with no socket. The table checks which of three
// results each head gives; the checks after it look at the fields of heads that were read and at
// how a path is split.
TEST(ServiceRequestHead, WhatIsReadAndWhatIsRefused) {
  struct Case {
    const char* name;
    QByteArray bytes;
    int outcome; // 0 more bytes needed, 1 read, otherwise the refusal's status
  };
  // Spliced into most HTTP/1.1 rows because a missing Host is itself a 400: without it, a row
  // meant to fail for a folded field or a bad length could pass for the wrong reason.
  const QByteArray host = "Host: x\r\n";
  // Neighbouring rows pin down which rule wins. Transfer-Encoding alone is 501, but with a
  // Content-Length beside it 400. Both 40,000 byte rows lack the closing blank line and still give
  // 431, so the size limit applies before a head is complete. The row with 120 extra fields adds
  // only 720 bytes, so there the count is what is refused.
  const Case cases[] = {
      {"a GET", "GET /v1/account HTTP/1.1\r\n" + host + "\r\n", 1},
      {"bare line feeds", "GET /v1/account HTTP/1.1\n" + QByteArray("Host: x\n\n"), 1},
      {"empty lines first", "\r\n\r\nGET / HTTP/1.1\r\n" + host + "\r\n", 1},
      {"an absolute target", "GET http://x:1/v1/account?a=1 HTTP/1.1\r\n" + host + "\r\n", 1},
      {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 1},
      {"half a head", "GET /v1/account HTTP/1.1\r\nHo", 0},
      {"nothing", "", 0},
      {"no version", "GET /\r\n\r\n", 400},
      {"a space in the method", "G T / HTTP/1.1\r\n" + host + "\r\n", 400},
      {"HTTP/2", "GET / HTTP/2.0\r\n" + host + "\r\n", 505},
      {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"a folded field", "GET / HTTP/1.1\r\n" + host + "X: a\r\n b\r\n\r\n", 400},
      {"a field without a name", "GET / HTTP/1.1\r\n" + host + ": a\r\n\r\n", 400},
      {"a space before the colon", "GET / HTTP/1.1\r\n" + host + "X : a\r\n\r\n", 400},
      {"a control character", "GET / HTTP/1.1\r\n" + host + "X: a\x01\r\n\r\n", 400},
      {"a stray carriage return", "GET / HTTP/1.1\r\n" + host + "X: a\rb\r\n\r\n", 400},
      {"a negative length", "POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"a huge length", "POST / HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999\r\n\r\n", 400},
      {"chunks", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 501},
      {"chunks and a length", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n",
       400},
      {"another expectation", "POST / HTTP/1.1\r\n" + host + "Expect: 200-ok\r\n\r\n", 417},
      {"a target with a fragment", "GET /a#b HTTP/1.1\r\n" + host + "\r\n", 400},
      {"a head too long", "GET /" + QByteArray(40'000, 'a') + " HTTP/1.1\r\n", 431},
      {"too long without an end", QByteArray(40'000, 'a'), 431},
      {"too many fields", "GET / HTTP/1.1\r\n" + host + QByteArray("X: y\r\n").repeated(120) + "\r\n", 431},
  };
  for (const Case& c : cases) {
    const HttpHeadResult result = readRequestHead(c.bytes);
    // The outcome picks which alternative of the variant must be present; the checks are EXPECTs,
    // so one wrong row doesn't hide the rows after it.
    if (c.outcome == 0)
      EXPECT_TRUE(std::holds_alternative<HttpNeedMore>(result)) << c.name;
    else if (c.outcome == 1)
      EXPECT_TRUE(std::holds_alternative<HttpHeadRead>(result)) << c.name;
    else if (const auto* refused = std::get_if<HttpRefusal>(&result)) {
      EXPECT_EQ(refused->status, c.outcome) << c.name;
      EXPECT_FALSE(refused->sentence.isEmpty()) << c.name;
    } else {
      // Reached when a row expecting a refusal was read, or was taken as merely incomplete.
      ADD_FAILURE() << c.name << " was not refused";
    }
  }

  // Many rules in one head: an absolute target, a length repeated with equal values (5, 5 reads as
  // 5, while the table's 1 and 2 are refused), and a Keep-Alive that matters because HTTP/1.0
  // closes by default.
  const QByteArray post = "POST http://x/v1/rows/exchange?q=1 HTTP/1.0\r\nContent-Length: 5, 5\r\n"
                          "Connection: Keep-Alive\r\nExpect: 100-continue\r\n\r\nhello";
  // std::get throws if the head was refused or incomplete, which fails the test here.
  const auto read = std::get<HttpHeadRead>(readRequestHead(post));
  EXPECT_EQ(read.head.path, "/v1/rows/exchange");
  EXPECT_EQ(read.head.query, "q=1");
  EXPECT_EQ(read.head.contentLength, 5);
  EXPECT_TRUE(read.head.keepAlive);
  EXPECT_TRUE(read.head.expectsContinue);
  // The count takes in the blank line and stops at the first byte of the body.
  EXPECT_EQ(read.consumed, post.indexOf("hello"));
  // HTTP/1.1 keeps a connection by default, so only the Connection field can make this false.
  EXPECT_FALSE(
      std::get<HttpHeadRead>(readRequestHead("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")).head.keepAlive);

  // The path is split before it is decoded: %2F becomes a slash inside one segment instead of
  // starting another, and the slash at the end adds no empty segment.
  EXPECT_EQ(pathSegments("/v1/devices/a%2Fb/"), (std::vector<QByteArray>{"v1", "devices", "a/b"}));
  // An empty segment in the middle makes the whole path invalid; it is not skipped.
  EXPECT_EQ(pathSegments("/v1//account"), std::nullopt);
}

using ServiceHttp = ServiceFixture;

TEST_F(ServiceHttp, BadRequestsGetJsonErrorsAndTheServiceGoesOn) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  struct Case {
    const char* name;
    QByteArray method;
    QString path;
    QByteArray body;
    std::optional<QString> token;
    int status;
  };
  // Rows with the signed-in token show that the path or method is at fault, not the sign-in. The
  // root and the POST to options carry no token and still get 404 and 405, not 401.
  const Case cases[] = {
      {"an unknown path", "GET", QStringLiteral("v1/library"), {}, desk.token, 404},
      {"the root", "GET", QString(), {}, std::nullopt, 404},
      {"another version", "GET", QStringLiteral("v2/account"), {}, desk.token, 404},
      {"the wrong method", "POST", QStringLiteral("v1/account"), "{}", desk.token, 405},
      {"options by POST", "POST", QStringLiteral("v1/auth/options"), "{}", std::nullopt, 405},
      {"no token", "GET", QStringLiteral("v1/account"), {}, std::nullopt, 401},
      {"a token nobody holds", "GET", QStringLiteral("v1/account"), {}, QStringLiteral("nobody"), 401},
      {"a token with spaces", "GET", QStringLiteral("v1/account"), {}, QStringLiteral("a b"), 401},
      {"an asset name that isn't a digest", "GET", QStringLiteral("v1/assets/../service.sqlite"), {}, desk.token, 404},
      {"a start body too large", "POST", QStringLiteral("v1/auth/start"), QByteArray(70'000, ' '), std::nullopt, 413},
      {"a device nobody has", "DELETE", QStringLiteral("v1/devices/%2E%2E"), {}, desk.token, 404},
  };
  for (const Case& c : cases) {
    const Reply reply = request(c.method, c.path, c.body, c.token);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.fields.value("content-type"), "application/json") << c.name;
    EXPECT_FALSE(reply.error().isEmpty()) << c.name << ": " << reply.body.toStdString();
  }
  EXPECT_EQ(request("PUT", QStringLiteral("v1/account"), {}, desk.token).fields.value("allow"), "GET");

  // Raw bytes: each refused with its status and a JSON error, then closed.
  const QByteArray garbage[] = {
      "GARBAGE\r\n\r\n", "GET / HTTP/3.0\r\nHost: x\r\n\r\n",
      "POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
      QByteArray("\x00\xff\x01\r\n\r\n", 7), "GET /" + QByteArray(50'000, 'x')};
  // The entry starting with a zero byte gives its length, 7, since a plain C string would end at
  // once. The last entry never ends its line, so it is answered only because it is too long.
  for (const QByteArray& bytes : garbage) {
    const auto [answer, closed] = rawExchange(bytes);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 4") || answer.startsWith("HTTP/1.1 5")) << answer.left(60).toStdString();
    EXPECT_TRUE(answer.contains("{\"error\":")) << answer.toStdString();
    EXPECT_TRUE(closed);
  }
  // Two requests in one write are both answered, in order.
  const auto [both, closed] = rawExchange("GET /v1/auth/options HTTP/1.1\r\nHost: x\r\n\r\nGET /v1/nothing "
                                          "HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(closed);
  EXPECT_TRUE(both.startsWith("HTTP/1.1 200 OK"));
  // The second status line follows the first JSON body directly: no stray byte lies between the
  // answers.
  EXPECT_TRUE(both.contains("\r\n\r\n{\"email\":true,\"google\":false}HTTP/1.1 404 Not Found")) << both.toStdString();
  // A refused body is read and dropped; the connection serves the next request.
  const auto [after, ended] = rawExchange("POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                                          "GET /v1/auth/options HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(after.startsWith("HTTP/1.1 401"));
  // Had the five bytes of the body stayed in the stream, the next request line would begin with
  // helloGET and this answer would not come.
  EXPECT_TRUE(after.endsWith("{\"email\":true,\"google\":false}")) << after.toStdString();
  EXPECT_TRUE(ended);

  EXPECT_EQ(request("GET", QStringLiteral("v1/account"), {}, desk.token).status, 200) << "still serving";
}

TEST_F(ServiceHttp, AHeadThatNeverEndsIsCutOffAndAnIdleConnectionCloses) {
  // The fixture's server goes first, as the new one opens the same data folder.
  server.reset();
  ServerSettings settings;
  settings.dataFolder = folder.path();
  settings.port = 0;
  settings.connections.headMs = 300;
  settings.connections.idleMs = 300;
  // The test never moves nowMs, so the 300 ms limits have to run out without this clock.
  auto started = SyncServer::start(
      settings, mailer, [](const QString&) {}, [this] { return nowMs; });
  ASSERT_TRUE(started);
  server = std::move(*started);
  // The head stops inside a field name. The 5000 ms wait is far longer than the limit, so a close
  // within it is the service's doing.
  const auto [slow, cut] = rawExchange("GET /v1/auth/options HTTP/1.1\r\nHost", 5000);
  EXPECT_TRUE(cut);
  // A head cut off for slowness gets no error answer, unlike a malformed one.
  EXPECT_TRUE(slow.isEmpty());
  const auto [idle, closed] = rawExchange(QByteArray(), 5000);
  EXPECT_TRUE(closed);
}

} // namespace
} // namespace velmora::service::testing

// One source flooding the service without signing in (127.0.0.2 here,
// another loopback address standing for another computer): idle and
// trickling connections, sign-in starts, codes and wrong codes. Each is cut
// off or refused for that source alone; the person at 127.0.0.1 is served
// throughout. And sources filling every connection, also behind a TLS
// proxy, still leave room for a new one; a connection the service can't
// take hears that it is busy, and when to try again.
#include "RawClient.h"
#include "ServiceFixture.h"

#include <QTimer>

namespace velmora::service::testing {
namespace {

const QString kFlooder = QStringLiteral("127.0.0.2");

bool isClosed(const QTcpSocket& socket) {
  return socket.state() == QAbstractSocket::UnconnectedState;
}

using ServiceFlood = ServiceFixture;

TEST_F(ServiceFlood, ConnectionsFromOneSourceNeverKeepOutAnother) {
  server.reset();
  tuned.maxConnections = 8;
  tuned.connectionsPerSource = 4;
  start(0);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 20; ++i) held.push_back(connectFrom(kFlooder));
  // The service takes four and closes the rest.
  EXPECT_TRUE(runUntil(
      [&] { return std::count_if(held.begin(), held.end(), [](const auto& s) { return isClosed(*s); }) == 16; },
      10000));
  EXPECT_EQ(server->connections(), 4);

  const Reply served = request("GET", QStringLiteral("v1/auth/options"));
  EXPECT_EQ(served.status, 200) << "the flood keeps nobody else out";
}

TEST_F(ServiceFlood, AConnectionTheServiceCantTakeHearsItIsBusyWithinABudgetOfItsOwn) {
  server.reset();
  tuned.maxConnections = 3;
  tuned.connectionsPerSource = 2;
  tuned.busy.connections = 3;
  tuned.busy.lifeMs = 10 * 60'000; // only the budget ends an answer here
  start(0);
  // A household behind one address holds its share of connections.
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 2; ++i) held.push_back(connectFrom(QStringLiteral("127.0.0.1")));
  ASSERT_TRUE(runUntil([&] { return server->connections() == 2; }, 10000));
  // One more request from there, as the program makes it: busy, and when to try again.
  const Reply busy = request("GET", QStringLiteral("v1/auth/options"));
  EXPECT_EQ(busy.status, 429);
  EXPECT_EQ(busy.error(), QStringLiteral("Too many connections come from here. Try again in a moment."));
  EXPECT_EQ(busy.fields.value("retry-after"), QByteArray::number(tuned.busy.retryAfterSeconds));
  EXPECT_EQ(server->connections(), 2) << "the answer took no place among the connections";

  // Connections past the share that never ask: at most the budget's are held, the oldest giving way.
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 10; ++i) {
    silent.push_back(std::make_unique<RawClient>("127.0.0.1", server->port()));
    ASSERT_TRUE(runUntil([&] { return server->busyAnswers() == std::min(i + 1, tuned.busy.connections); }, 10000)) << i;
  }
  EXPECT_TRUE(runUntil([&] { return silent.front()->closedByPeer(); }, 10000)) << "the oldest gave way";
  EXPECT_FALSE(silent.back()->closedByPeer());
  const auto [answer, closed] = rawExchange(httpRequest("GET", QStringLiteral("v1/auth/options")), 10000);
  EXPECT_EQ(statuses(answer), std::vector<int>{429}) << "the newest is still told";
  EXPECT_TRUE(closed);
  EXPECT_LE(server->busyAnswers(), tuned.busy.connections);

  // Every connection taken, each reading a body it keeps, so none gives way: 503.
  held.clear();
  silent.clear();
  ASSERT_TRUE(runUntil([&] { return server->connections() == 0; }, 10000));
  std::vector<std::unique_ptr<RawClient>> sending;
  for (int i = 0; i < tuned.maxConnections; ++i) {
    const QByteArray local = QStringLiteral("127.0.0.%1").arg(2 + i).toLatin1();
    sending.push_back(std::make_unique<RawClient>(local.constData(), server->port()));
    sending.back()->send("POST /v1/auth/start HTTP/1.1\r\nHost: x\r\nContent-Length: 4000\r\n\r\n{\"proof\":");
  }
  const qint64 begun = 9; // of each body, read and held
  ASSERT_TRUE(runUntil([&] { return server->signInBodies().held() == tuned.maxConnections * begun; }, 10000));
  const auto [full, ended] =
      rawExchange(httpRequest("GET", QStringLiteral("v1/auth/options")), 10000, QStringLiteral("127.0.1.1"));
  EXPECT_EQ(statuses(full), std::vector<int>{503});
  EXPECT_TRUE(full.toLower().contains("\r\nretry-after: " + QByteArray::number(tuned.busy.retryAfterSeconds)));
  EXPECT_TRUE(ended);
}

TEST_F(ServiceFlood, SourcesFillingEveryConnectionStillLeaveRoomForANewOne) {
  server.reset();
  tuned.maxConnections = 8;
  tuned.connectionsPerSource = 4;
  start(0);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (const char* source : {"127.0.0.2", "127.0.0.3"})
    for (int i = 0; i < 4; ++i) held.push_back(connectFrom(QString::fromLatin1(source)));
  ASSERT_TRUE(runUntil([&] { return server->connections() == 8; }, 10000));

  EXPECT_EQ(request("GET", QStringLiteral("v1/auth/options")).status, 200) << "a new source gets in";
  const auto closedOnes = [&] {
    return std::count_if(held.begin(), held.end(), [](const auto& s) { return isClosed(*s); });
  };
  EXPECT_TRUE(runUntil([&] { return closedOnes() == 1; }, 10000))
      << "one of the heaviest sources' connections made room";
  auto third = connectFrom(QStringLiteral("127.0.0.4"));
  third->write(httpRequest("GET", QStringLiteral("v1/auth/options")));
  EXPECT_TRUE(runUntil([&] { return third->bytesAvailable() > 0; }, 10000)) << "and another";
}

TEST_F(ServiceFlood, AsManySourcesAsConnectionsStillLeaveRoomForANewOne) {
  server.reset();
  tuned.maxConnections = 4;
  start(0);
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (int i = 0; i < 4; ++i) held.push_back(connectFrom(QStringLiteral("127.0.0.%1").arg(2 + i)));
  ASSERT_TRUE(runUntil([&] { return server->connections() == 4; }, 10000));
  EXPECT_EQ(request("GET", QStringLiteral("v1/auth/options")).status, 200) << "a new source gets in";
  EXPECT_TRUE(isClosed(*held[0]) || runUntil([&] { return isClosed(*held[0]); }, 10000))
      << "the oldest idle connection made room";
}

TEST_F(ServiceFlood, BehindATlsProxyEachClientIsBoundedApartAndANewOneGetsIn) {
  server.reset();
  tuned.tlsProxy = QHostAddress(QStringLiteral("127.0.0.2"));
  tuned.maxConnections = 8;
  tuned.connectionsPerSource = 3;
  start(0);
  // Kept-alive connections through the proxy, each with one answered request.
  const auto through = [&](const QByteArray& client) {
    auto socket = connectFrom(QStringLiteral("127.0.0.2"));
    socket->write(
        httpRequest("GET", QStringLiteral("v1/auth/options"), {}, std::nullopt, "X-Forwarded-For: " + client + "\r\n"));
    runUntil([&] { return socket->bytesAvailable() > 0 || isClosed(*socket); }, 10000);
    return socket;
  };
  std::vector<std::unique_ptr<QTcpSocket>> one;
  for (int i = 0; i < 4; ++i) one.push_back(through("198.51.100.7, 203.0.113.5"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(one[i]->readAll().startsWith("HTTP/1.1 200")) << i;
  EXPECT_TRUE(runUntil([&] { return isClosed(*one[3]); }, 10000)) << "one client alone holds no more than its share";
  EXPECT_TRUE(one[3]->readAll().startsWith("HTTP/1.1 429"));

  std::vector<std::unique_ptr<QTcpSocket>> other;
  for (int i = 0; i < 3; ++i) other.push_back(through("203.0.113.6"));
  for (const auto& socket : other) EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 200"));
  // Six held, two more from a third client fill the service; a fourth still gets in.
  std::vector<std::unique_ptr<QTcpSocket>> third;
  for (int i = 0; i < 2; ++i) third.push_back(through("2001:db8:1:2::5"));
  ASSERT_EQ(server->connections(), 8);
  auto fourth = through("192.0.2.44");
  EXPECT_TRUE(fourth->readAll().startsWith("HTTP/1.1 200")) << "a new client behind a full service";
}

// Part of a head, never finished.
const QByteArray kPartialHead = "GET /v1/auth/options HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n";

TEST_F(ServiceFlood, PartialHeadsFromAsManySourcesAsConnectionsNeverKeepOutAPromptClient) {
  server.reset();
  tuned.maxConnections = 8;
  tuned.connections.headMs = 10 * 60'000; // only shedding ends a stalled head here
  start(0);
  // Each round the stalling sources fill every place again with part of a
  // head each, from sources never seen before; a prompt client then asks.
  std::vector<std::unique_ptr<RawClient>> stalling;
  int fresh = 0;
  int servedPrompt = 0;
  constexpr int kRounds = 9;
  for (int round = 0; round < kRounds; ++round) {
    while (server->connections() < tuned.maxConnections) {
      const int held = server->connections();
      const QByteArray local = QStringLiteral("127.0.1.%1").arg(2 + fresh++).toLatin1();
      stalling.push_back(std::make_unique<RawClient>(local.constData(), server->port()));
      ASSERT_TRUE(stalling.back()->connected());
      const qint64 unread = server->unreadBytes();
      stalling.back()->send(kPartialHead);
      ASSERT_TRUE(runUntil(
          [&] { return server->connections() == held + 1 && server->unreadBytes() >= unread + kPartialHead.size(); },
          10000));
    }
    ASSERT_EQ(server->connections(), tuned.maxConnections);
    const auto [answer, closed] = rawExchange(
        httpRequest("GET", QStringLiteral("v1/auth/options"), {}, std::nullopt, "Connection: close\r\n"), 10000);
    if (statuses(answer) == std::vector<int>{200}) ++servedPrompt;
  }
  EXPECT_EQ(servedPrompt, kRounds) << "a client sending its request at once always gets in";
  // The places came from the heads stalled longest: the first ones.
  for (int i = 0; i < kRounds; ++i)
    EXPECT_TRUE(runUntil([&] { return stalling[std::size_t(i)]->closedByPeer(); }, 10000)) << i;
  EXPECT_FALSE(stalling.back()->closedByPeer()) << "the latest stalled head is still waiting";
}

TEST_F(ServiceFlood, PartialHeadsBehindATlsProxyWithForgedClientsNeverKeepOutAPromptClient) {
  server.reset();
  tuned.tlsProxy = QHostAddress(QStringLiteral("127.0.0.2"));
  tuned.maxConnections = 8;
  tuned.connectionsPerSource = 3;
  start(0);
  // Through the proxy: each stalling connection first sends a whole
  // request naming a forged client of its own, then part of the next head.
  std::vector<std::unique_ptr<RawClient>> stalling;
  int forged = 0;
  const auto stall = [&] {
    stalling.push_back(std::make_unique<RawClient>("127.0.0.2", server->port()));
    RawClient& client = *stalling.back();
    client.send(httpRequest("GET", QStringLiteral("v1/auth/options"), {}, std::nullopt,
                            "X-Forwarded-For: 198.51.100." + QByteArray::number(++forged) + "\r\n"));
    runUntil([&] { return !statuses(client.received()).empty(); }, 10000);
    const qint64 unread = server->unreadBytes();
    client.send(kPartialHead);
    runUntil([&] { return server->unreadBytes() >= unread + kPartialHead.size(); }, 10000); // the service has it
  };
  int servedPrompt = 0;
  constexpr int kRounds = 9;
  for (int round = 0; round < kRounds; ++round) {
    while (server->connections() < tuned.maxConnections) {
      const int held = server->connections();
      stall();
      ASSERT_TRUE(runUntil([&] { return server->connections() == held + 1; }, 10000));
    }
    const auto [answer, closed] = rawExchange(
        httpRequest("GET", QStringLiteral("v1/auth/options"), {}, std::nullopt,
                    "X-Forwarded-For: 203.0.113." + QByteArray::number(round) + "\r\nConnection: close\r\n"),
        10000, QStringLiteral("127.0.0.2"));
    if (statuses(answer) == std::vector<int>{200}) ++servedPrompt;
  }
  EXPECT_EQ(servedPrompt, kRounds) << "a client sending its request at once always gets in";
}

TEST_F(ServiceFlood, ConnectionsOnlySendingTheirLastAnswerGiveWayFirst) {
  server.reset();
  tuned.tlsProxy = QHostAddress(QStringLiteral("127.0.0.2"));
  tuned.maxConnections = 4;
  tuned.connectionsPerSource = 2;
  start(0);
  const QByteArray from =
      httpRequest("GET", QStringLiteral("v1/auth/options"), {}, std::nullopt, "X-Forwarded-For: 203.0.113.5\r\n");
  std::vector<std::unique_ptr<QTcpSocket>> served;
  for (int i = 0; i < 2; ++i) {
    served.push_back(connectFrom(QStringLiteral("127.0.0.2")));
    served.back()->write(from);
    ASSERT_TRUE(runUntil([&] { return served.back()->bytesAvailable() > 0; }, 10000));
  }
  // More from the same client, refused and never closed by it: the service
  // holds each until its refusal went out.
  std::vector<std::unique_ptr<RawClient>> refused;
  for (int i = 0; i < 3; ++i) {
    refused.push_back(std::make_unique<RawClient>("127.0.0.2", server->port()));
    refused.back()->send(from);
    ASSERT_TRUE(runUntil([&] { return refused.back()->received().startsWith("HTTP/1.1 429"); }, 10000)) << i;
  }
  auto other = connectFrom(QStringLiteral("127.0.0.2"));
  other->write(
      httpRequest("GET", QStringLiteral("v1/auth/options"), {}, std::nullopt, "X-Forwarded-For: 198.51.100.9\r\n"));
  ASSERT_TRUE(runUntil([&] { return other->bytesAvailable() > 0 || isClosed(*other); }, 10000));
  EXPECT_TRUE(other->readAll().startsWith("HTTP/1.1 200")) << "another client behind refusals still going out";
  for (const auto& socket : served) EXPECT_FALSE(isClosed(*socket)) << "the client's served connections stay";
}

TEST_F(ServiceFlood, ASilentOrTricklingClientIsCutOff) {
  server.reset();
  tuned.connections.headMs = 300;
  tuned.connections.bodyWindowMs = 300;
  tuned.connections.bodyMinBytes = 1024;
  start(0);

  // Silent from the start: over once the head's time is up.
  auto silent = connectFrom(kFlooder);
  EXPECT_TRUE(runUntil([&] { return isClosed(*silent); }, 10000));

  // A head or a body one byte at a time, for as long as the service lets it.
  const QByteArray heads[] = {httpRequest("GET", QStringLiteral("v1/auth/options")),
                              "POST /v1/auth/start HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n",
                              "POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n"};
  for (const QByteArray& start : heads) {
    auto trickling = connectFrom(kFlooder);
    const bool wholeHeadFirst = start.endsWith("\r\n\r\n") && start.startsWith("POST");
    if (wholeHeadFirst) trickling->write(start);
    qsizetype sent = 0;
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
      trickling->write(wholeHeadFirst ? QByteArray("x") : start.mid(sent % start.size(), 1));
      ++sent;
    });
    drip.start(50);
    EXPECT_TRUE(runUntil([&] { return isClosed(*trickling); }, 15000)) << start.left(30).toStdString();
  }
  EXPECT_EQ(request("GET", QStringLiteral("v1/auth/options")).status, 200);
}

TEST_F(ServiceFlood, ASignInFloodFromOneSourceNeverRefusesAnother) {
  policy.liveAttempts = 40;
  policy.startsPerSource = 10;
  restart();
  const QByteArray start =
      "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"" + secret('s').toUtf8() + "\"}";
  QByteArray flood;
  for (int i = 0; i < 60; ++i) flood += httpRequest("POST", QStringLiteral("v1/auth/start"), start);
  flood += httpRequest("GET", QStringLiteral("v1/nothing"), {}, std::nullopt, "Connection: close\r\n");
  const auto [answers, closed] = rawExchange(flood, 20000, kFlooder);
  ASSERT_TRUE(closed);
  const std::vector<int> statuses = ServiceFixture::statuses(answers);
  ASSERT_EQ(statuses.size(), 61u);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 10);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 50);

  EXPECT_FALSE(startAttempt(secret('d')).isEmpty()) << "someone else still signs in";
  nowMs += policy.sourceWindowMs;
  const auto [later, ended] =
      rawExchange(httpRequest("POST", QStringLiteral("v1/auth/start"), start, std::nullopt, "Connection: close\r\n"),
                  5000, kFlooder);
  EXPECT_EQ(ServiceFixture::statuses(later), std::vector<int>{200}) << "the limit passes with its window";
}

TEST_F(ServiceFlood, CodesAndWrongCodesAreBoundedPerSourceAndInAll) {
  policy.sendsPerSource = 2;
  policy.wrongCodesPerSource = 3;
  policy.wrongCodesOverall = 5;
  policy.codeTries = 5;           // more than a source may type
  policy.sourceWindowMs = 60'000; // shorter than a code lives
  restart();
  const QString email = QStringLiteral("someone@example.com");
  // Steps of one attempt sent from `local`; the status.
  const auto step = [&](const QString& local, const QString& path, const QByteArray& body) {
    const auto [answer, closed] =
        rawExchange(httpRequest("POST", path, body, std::nullopt, "Connection: close\r\n"), 5000, local);
    const std::vector<int> found = ServiceFixture::statuses(answer);
    return found.empty() ? 0 : found.front();
  };

  // Codes sent from one source: two, then no more from there.
  std::vector<QString> attempts;
  for (int i = 0; i < 3; ++i) attempts.push_back(startAttempt(secret(char('a' + i))));
  const QString to[] = {QStringLiteral("one@example.com"), QStringLiteral("two@example.com"),
                        QStringLiteral("three@example.com")};
  EXPECT_EQ(
      step(kFlooder, QStringLiteral("v1/auth/email/send"), attemptBody(attempts[0], QStringLiteral("email"), to[0])),
      200);
  EXPECT_EQ(
      step(kFlooder, QStringLiteral("v1/auth/email/send"), attemptBody(attempts[1], QStringLiteral("email"), to[1])),
      200);
  EXPECT_EQ(
      step(kFlooder, QStringLiteral("v1/auth/email/send"), attemptBody(attempts[2], QStringLiteral("email"), to[2])),
      429);
  EXPECT_EQ(
      request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(attempts[2], QStringLiteral("email"), email))
          .status,
      200)
      << "another source still has codes sent";

  // Wrong codes from one source: three, then even the right one waits.
  const QByteArray wrong = attemptBody(attempts[0], QStringLiteral("code"),
                                       QStringLiteral("000000") == mailer.codes[to[0]] ? QStringLiteral("111111")
                                                                                       : QStringLiteral("000000"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(kFlooder, QStringLiteral("v1/auth/email/verify"), wrong), 400);
  const Reply refused = [&] {
    const auto [answer, closed] =
        rawExchange(httpRequest("POST", QStringLiteral("v1/auth/email/verify"),
                                attemptBody(attempts[0], QStringLiteral("code"), mailer.codes[to[0]]), std::nullopt,
                                "Connection: close\r\n"),
                    5000, kFlooder);
    return Reply{ServiceFixture::statuses(answer).empty() ? 0 : ServiceFixture::statuses(answer).front(),
                 answer.mid(answer.indexOf("\r\n\r\n") + 4),
                 {}};
  }();
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.error(), QStringLiteral("Too many wrong codes were typed lately. Wait a few minutes."));

  // Two more wrong codes from elsewhere spend what all sources may type.
  const QByteArray wrongHere = attemptBody(attempts[2], QStringLiteral("code"),
                                           QStringLiteral("000000") == mailer.codes[email] ? QStringLiteral("111111")
                                                                                           : QStringLiteral("000000"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(request("POST", QStringLiteral("v1/auth/email/verify"), wrongHere).status, 400);
  EXPECT_EQ(step(QStringLiteral("127.0.0.3"), QStringLiteral("v1/auth/email/verify"),
                 attemptBody(attempts[1], QStringLiteral("code"), mailer.codes[to[1]])),
            200)
      << "once all sources typed the overall budget, a source that typed none is still heard";
  nowMs += policy.sourceWindowMs;
  EXPECT_EQ(request("POST", QStringLiteral("v1/auth/email/verify"),
                    attemptBody(attempts[2], QStringLiteral("code"), mailer.codes[email]))
                .status,
            200)
      << "the budget passes with its window";
}

} // namespace
} // namespace velmora::service::testing

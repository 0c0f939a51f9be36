// Half-sent bodies hold the memory of what of them arrived, never of what
// their heads announce: one account's bodies hold at most its budget (past
// it, the body that would pass it is answered 503 and closed), announcing
// huge bodies keeps nobody out, a body that trickles is cut off once its
// length's time is up, a lighter holder's body takes the place of the
// heaviest's when the pool is full, and sign-in steps have a pool of their
// own. What was held is given back when the bodies go. And what a client
// sends past a head the service refuses is never kept: each connection
// holds at most about a head's worth unread.
#include "RawClient.h"
#include "ServiceFixture.h"

#include <QTimer>

#include <algorithm>

namespace velmora::service::testing {
namespace {

using ServiceBodyBudget = ServiceFixture;

// A head announcing `length` bytes of an exchange, and the start of its body.
QByteArray exchangeHead(const SignedIn& device, qint64 length) {
  return "POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + device.token.toUtf8() +
         "\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n{\"records\":[";
}

bool isGone(const QTcpSocket& socket) {
  return socket.state() == QAbstractSocket::UnconnectedState;
}

TEST_F(ServiceBodyBudget, HalfSentBodiesHoldWhatArrivedAndNoMoreThanTheirAccountsBudget) {
  server.reset();
  tuned.bodies.perHolder = 1024 * 1024;
  tuned.bodies.overall = 8 * 1024 * 1024;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));

  // Five bodies of 400 KiB, each sent up to 300 KiB: more than the account's 1 MiB.
  const QByteArray head = exchangeHead(desk, 400 * 1024);
  const qint64 sent = 300 * 1024;
  std::vector<std::unique_ptr<QTcpSocket>> halfSent;
  for (int i = 0; i < 5; ++i) {
    halfSent.push_back(connectFrom(QStringLiteral("127.0.0.1")));
    halfSent.back()->write(head + QByteArray(sent - (head.size() - head.indexOf("\r\n\r\n") - 4), ' '));
  }
  const auto closedOnes = [&] {
    return std::count_if(halfSent.begin(), halfSent.end(), [](const auto& s) { return isGone(*s); });
  };
  // Everything sent arrived: each open connection holds what it sent.
  ASSERT_TRUE(runUntil(
      [&] { return closedOnes() >= 2 && server->bodies().heldBy(desk.accountID) == (5 - closedOnes()) * sent; }, 20000))
      << closedOnes() << " closed, " << server->bodies().heldBy(desk.accountID) << " bytes held";
  EXPECT_LE(server->bodies().heldBy(desk.accountID), 1024 * 1024);
  for (const auto& socket : halfSent)
    if (isGone(*socket)) {
      const QByteArray answer = socket->readAll();
      EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.toStdString();
    }

  EXPECT_EQ(exchange(other, {}, QStringLiteral("0")).status, 200) << "another account has its own budget";
  halfSent.clear();
  EXPECT_TRUE(runUntil([&] { return server->bodies().held() == 0; }, 10000)) << "held until the bodies go";
}

TEST_F(ServiceBodyBudget, AnnouncingHugeBodiesFromFewAccountsKeepsNobodyOut) {
  server.reset();
  tuned.bodies.perHolder = 1024 * 1024; // a quarter of all, as by default
  tuned.bodies.overall = 4 * 1024 * 1024;
  start(0);
  std::vector<SignedIn> attackers;
  for (int i = 0; i < 4; ++i)
    attackers.push_back(signIn(QStringLiteral("free%1@example.com").arg(i), secret(char('a' + i))));
  const SignedIn writer = signIn(QStringLiteral("writer@example.com"), secret('w'));

  // Two connections per account, each announcing half the account's budget.
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (const SignedIn& attacker : attackers)
    for (int i = 0; i < 2; ++i) {
      held.push_back(connectFrom(QStringLiteral("127.0.0.2")));
      held.back()->write(exchangeHead(attacker, 512 * 1024) + QByteArray(16 * 1024, ' '));
    }
  const qint64 bodyStart = QByteArray("{\"records\":[").size();
  ASSERT_TRUE(runUntil([&] { return server->bodies().held() == 8 * (16 * 1024 + bodyStart); }, 20000))
      << server->bodies().held() << " bytes held";

  EXPECT_EQ(exchange(writer, {}, QStringLiteral("0")).status, 200) << "another account's exchange";
  EXPECT_FALSE(startAttempt(secret('s')).isEmpty()) << "a sign-in";
  EXPECT_EQ(std::count_if(held.begin(), held.end(), [](const auto& s) { return isGone(*s); }), 0)
      << "the half-sent bodies hold little, and stay";
}

TEST_F(ServiceBodyBudget, ABodyThatTricklesIsCutOffOnceItsLengthsTimeIsUp) {
  server.reset();
  tuned.connections.bodyWindowMs = 300;
  tuned.connections.bodyMinBytes = 1024;
  tuned.connections.bodyBytesPerSecond = 64 * 1024;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  // 256 KiB may take 0.3 + 4 s; two KiB every tenth of a second, more than
  // each window asks, would take about 13 s.
  const qint64 length = 256 * 1024;
  auto trickling = connectFrom(QStringLiteral("127.0.0.2"));
  trickling->write(exchangeHead(desk, length));
  qint64 sent = QByteArray("{\"records\":[").size();
  QTimer drip;
  QObject::connect(&drip, &QTimer::timeout, &drip, [&] {
    const qint64 piece = std::min<qint64>(2048, length - sent);
    if (piece <= 0) return;
    trickling->write(QByteArray(piece, ' '));
    sent += piece;
  });
  drip.start(100);
  ASSERT_TRUE(runUntil([&] { return isGone(*trickling) || trickling->bytesAvailable() > 0; }, 60000));
  drip.stop();
  EXPECT_TRUE(isGone(*trickling));
  EXPECT_LT(sent, length) << "the trickle ran its whole length";
  EXPECT_FALSE(trickling->readAll().contains("HTTP/1.1 200"));
  EXPECT_EQ(exchange(desk, {}, QStringLiteral("0")).status, 200) << "a body at speed still passes";
}

TEST_F(ServiceBodyBudget, ALighterAccountsBodyTakesThePlaceOfTheHeaviestsWhenAllIsHeld) {
  server.reset();
  tuned.bodies.perHolder = 1024 * 1024;
  tuned.bodies.overall = 2 * 1024 * 1024;
  start(0);
  const SignedIn heavy = signIn(QStringLiteral("heavy@example.com"), secret('h'));
  const SignedIn heavier = signIn(QStringLiteral("heavier@example.com"), secret('i'));
  const SignedIn writer = signIn(QStringLiteral("writer@example.com"), secret('w'));

  // Each heavy account's body nearly fills its budget and never ends.
  std::vector<std::unique_ptr<QTcpSocket>> held;
  for (const auto& [account, bytes] : {std::pair{&heavy, 1000 * 1024}, std::pair{&heavier, 1020 * 1024}}) {
    held.push_back(connectFrom(QStringLiteral("127.0.0.2")));
    held.back()->write(exchangeHead(*account, 1023 * 1024) + QByteArray(bytes, ' '));
  }
  ASSERT_TRUE(runUntil([&] { return server->bodies().held() >= 2020 * 1024; }, 20000))
      << server->bodies().held() << " bytes held";

  // 100 KiB of an exchange: no room until a heavier body goes.
  const QByteArray padded = "{\"records\":[],\"cursor\":\"0\"" + QByteArray(100 * 1024, ' ') + "}";
  const Reply served = request("POST", QStringLiteral("v1/rows/exchange"), padded, writer.token);
  EXPECT_EQ(served.status, 200) << served.body.toStdString();
  ASSERT_TRUE(runUntil([&] { return isGone(*held[1]); }, 10000)) << "the heaviest account's body went";
  EXPECT_TRUE(held[1]->readAll().startsWith("HTTP/1.1 503"));
  EXPECT_FALSE(isGone(*held[0])) << "only as much as was needed went";
}

TEST_F(ServiceBodyBudget, BytesSentPastARefusedHeadAreNotKeptInMemory) {
  constexpr int kConnections = 8;
  constexpr qint64 kHeld = 64 * 1024; // a head's worth, and one read
  const QByteArray request =
      "POST /v1/nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n" + QByteArray(512 * 1024, ' ');
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kConnections; ++i) {
    clients.push_back(std::make_unique<RawClient>("127.0.0.1", server->port()));
    ASSERT_TRUE(clients.back()->connected());
    clients.back()->send(request);
  }
  ASSERT_TRUE(runUntil(
      [&] { return std::ranges::all_of(clients, [](const auto& c) { return c->received().contains("\r\n\r\n"); }); },
      10000));
  for (const auto& client : clients)
    EXPECT_TRUE(client->received().startsWith("HTTP/1.1 404")) << client->received().left(80).toStdString();
  EXPECT_EQ(server->connections(), kConnections) << "the clients hold their connections open";
  EXPECT_LE(server->unreadBytes(), kConnections * kHeld);
}

} // namespace
} // namespace velmora::service::testing

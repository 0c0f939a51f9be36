// Half-sent exchanges from one device hold no more memory than their
// account's budget: past it, the next is answered 503 and closed before any
// of its body is read, the account's other requests that fit and other
// accounts go on, and what was held is given back when the bodies go.
#include "ServiceFixture.h"

namespace velmora::service::testing {
namespace {

using ServiceBodyBudget = ServiceFixture;

TEST_F(ServiceBodyBudget, HalfSentBodiesHoldNoMoreThanTheirAccountsBudget) {
  server.reset();
  tuned.bodies.perHolder = 1024 * 1024;
  tuned.bodies.overall = 8 * 1024 * 1024;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));

  const qint64 announced = 400 * 1024;
  const QByteArray head = "POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + desk.token.toUtf8() +
                          "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n{\"records\":[";
  std::vector<std::unique_ptr<QTcpSocket>> halfSent;
  for (int i = 0; i < 5; ++i) {
    halfSent.push_back(connectFrom(QStringLiteral("127.0.0.1")));
    halfSent.back()->write(head);
  }
  const auto closedOnes = [&] {
    return std::count_if(halfSent.begin(), halfSent.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(runUntil([&] { return closedOnes() == 3; }, 10000));
  for (const auto& socket : halfSent)
    if (socket->state() == QAbstractSocket::UnconnectedState) {
      const QByteArray answer = socket->readAll();
      EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.toStdString();
    }
  EXPECT_EQ(server->bodies().heldBy(desk.accountID), 2 * announced);

  EXPECT_EQ(exchange(laptop, {}, QStringLiteral("0")).status, 200) << "a small exchange of the same account still fits";
  EXPECT_EQ(exchange(other, {}, QStringLiteral("0")).status, 200) << "another account has its own budget";

  halfSent.clear();
  EXPECT_TRUE(runUntil([&] { return server->bodies().held() == 0; }, 10000)) << "held until the bodies go";
}

} // namespace
} // namespace velmora::service::testing

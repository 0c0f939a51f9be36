// A client that sends request after request and never reads the answers
// (a small receive buffer, so they back up at once) holds at most one
// answer and a small bound in the service: the connection reads its next
// request only once what it owes has drained. Others are served meanwhile,
// and once the client reads, every request it sent is answered.
#include "RawClient.h"
#include "ServiceFixture.h"

namespace velmora::service::testing {
namespace {

using ServiceUnreadAnswers = ServiceFixture;

TEST_F(ServiceUnreadAnswers, AClientThatNeverReadsHoldsAtMostOneAnswerBeyondTheBound) {
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));
  std::vector<SyncRow> rows;
  for (int i = 0; i < 500; ++i)
    rows.push_back(row(QStringLiteral("trash:row-%1").arg(i), QStringLiteral("P"), 1, QStringLiteral("10")));
  ASSERT_EQ(exchange(desk, rows, QStringLiteral("0")).status, 200);

  // Every request asks for every row again.
  const QByteArray one =
      httpRequest("POST", QStringLiteral("v1/rows/exchange"), R"({"records":[],"cursor":"0"})", desk.token);
  constexpr int kRequests = 400;
  QByteArray unsent = one.repeated(kRequests);
  RawClient flooder("127.0.0.2", server->port(), 4096);
  ASSERT_TRUE(flooder.connected());
  const auto pump = [&] { unsent.remove(0, flooder.send(unsent)); };

  const qint64 answerBytes = 45'000; // about one answer: 500 rows
  const qint64 bound = ConnectionLimits{}.owedBytes + 2 * answerBytes;
  ASSERT_TRUE(runUntil(
      [&] {
        pump();
        return server->heldBack() > 0 || server->owedBytes() > bound;
      },
      60000))
      << "the client's requests were taken and answered";
  EXPECT_LE(server->owedBytes(), bound) << "answers nobody reads pile up";
  EXPECT_GT(server->unreadBytes(), 0) << "the requests to come wait unread";

  const Exchanged served = exchange(other, {}, QStringLiteral("0"));
  EXPECT_EQ(served.status, 200) << "another client is served meanwhile";

  // Read now: every request sent is answered.
  ASSERT_TRUE(runUntil(
      [&] {
        pump();
        return unsent.isEmpty() && statuses(flooder.received()).size() == std::size_t(kRequests);
      },
      120000))
      << statuses(flooder.received()).size() << " answers";
  const std::vector<int> all = statuses(flooder.received());
  EXPECT_EQ(std::count(all.begin(), all.end(), 200), kRequests);
}

} // namespace
} // namespace velmora::service::testing

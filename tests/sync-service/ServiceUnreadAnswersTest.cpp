// A client that sends request after request and never reads the answers
// (a small receive buffer, so they back up at once) holds at most one
// answer and a small bound in the service: the connection reads its next
// request only once what it owes has drained. Others are served meanwhile,
// and once the client reads, every request it sent is answered. And many
// connections each holding one large answer unread hold no more than the
// budget of all answers together: those that waited longest are closed.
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

// Whether these bytes hold one whole answer (its head and the body its length announces).
bool wholeAnswer(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf("\r\n\r\n");
  const qsizetype at = bytes.toLower().indexOf("\r\ncontent-length: ");
  if (end < 0 || at < 0 || at > end) return false;
  const qint64 length = bytes.mid(at + 18, bytes.indexOf("\r\n", at + 2) - at - 18).trimmed().toLongLong();
  return bytes.size() >= end + 4 + length;
}

// A row whose register holds as many versions as one may (about 8 KB).
SyncRow wideRow(const QString& key) {
  SyncRegister wide;
  for (int v = 0; v < 128; ++v) {
    const QString peer = QStringLiteral("W%1").arg(v, 4, 10, QLatin1Char('0'));
    wide.versions.push_back(SyncVersion{peer + QStringLiteral(":2"), SyncClock{{peer, 2}}, QStringLiteral("10")});
  }
  return {key, SyncProjection::encode(wide).value()};
}

TEST_F(ServiceUnreadAnswers, ManyConnectionsEachHoldingALargeUnreadAnswerStayWithinTheBudgetOfAll) {
  server.reset();
  tuned.answerBytes = 8 * 1024 * 1024;
  routeLimits.exchange.replyRows = 1000;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));
  std::vector<SyncRow> rows;
  for (int i = 0; i < 800; ++i) rows.push_back(wideRow(QStringLiteral("trash:row-%1").arg(i)));
  ASSERT_EQ(exchange(desk, rows, QStringLiteral("0")).status, 200);
  network.clearConnectionCache(); // so the service holds the attack's connections alone
  ASSERT_TRUE(runUntil([&] { return server->connections() == 0; }, 10000));

  // One account's connections, each asking for every row (an answer of
  // about 6 MB, more than the kernel takes) and reading nothing.
  const QByteArray one =
      httpRequest("POST", QStringLiteral("v1/rows/exchange"), R"({"records":[],"cursor":"0"})", desk.token);
  constexpr int kConnections = 12;
  std::vector<std::unique_ptr<RawClient>> unread;
  for (int i = 0; i < kConnections; ++i) {
    unread.push_back(std::make_unique<RawClient>("127.0.0.2", server->port(), 4096));
    ASSERT_TRUE(unread.back()->connected());
    ASSERT_EQ(unread.back()->send(one), one.size());
  }
  qint64 peak = 0;
  ASSERT_TRUE(runUntil(
      [&] {
        peak = std::max(peak, server->owedBytes());
        // Every request answered: what is left only waits for its answer to drain.
        return server->heldBack() > 0 && server->heldBack() == server->connections();
      },
      120000))
      << server->connections() << " connections, " << server->heldBack() << " held back";
  EXPECT_LE(peak, tuned.answerBytes) << "the answers nobody reads add up past their budget";
  EXPECT_LT(server->connections(), kConnections) << "the answers that waited longest were closed";

  const Exchanged served = exchange(other, {}, QStringLiteral("0"));
  EXPECT_EQ(served.status, 200) << "another client is served meanwhile";
  EXPECT_LE(server->owedBytes(), tuned.answerBytes);

  // The answers that waited longest were closed; the latest is whole once read.
  EXPECT_TRUE(runUntil([&] { return unread.front()->closedByPeer(); }, 10000)) << "the first answer waited longest";
  RawClient& latest = *unread.back();
  EXPECT_TRUE(runUntil([&] { return wholeAnswer(latest.received()); }, 60000));
  EXPECT_EQ(statuses(latest.received()), std::vector<int>{200});
}

} // namespace
} // namespace velmora::service::testing

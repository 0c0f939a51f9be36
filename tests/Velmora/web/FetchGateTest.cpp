// The fetch gate against pages served on 127.0.0.1 by the test: this
// machine's addresses are never asked, however written; with them allowed
// (the gate the tests of pages served here make), every way a fetch ends.
#include "Velmora/web/FetchGate.h"

#include "Velmora/store/DelayedCalls.h"
#include "Velmora/web/FetchRules.h"
#include "tests/Velmora/links/PageTestServer.h"
#include "tests/support/TestApplication.h"

#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

[[maybe_unused]] ::testing::Environment* const webEnvironment =
    testing::addApplicationEnvironment<QCoreApplication>("test_web");

using testing::PageTestServer;

struct Fetched {
  FetchOutcome outcome;
  QByteArray body;
};

Fetched fetched(FetchGate& gate, const QString& url, FetchLimits limits = {},
                std::function<bool(const FetchAnswer&)> head = {}, const std::function<void()>& whileWaiting = {}) {
  auto body = std::make_shared<QByteArray>();
  Pending<FetchOutcome> future =
      gate.fetch(QUrl(url), limits, FetchReceiver{std::move(head), [body](QByteArrayView piece) {
                                                    body->append(piece);
                                                    return true;
                                                  }});
  if (whileWaiting) whileWaiting();
  EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000)) << url.toStdString();
  if (!future.isFinished() || future.isCanceled()) return {};
  return {future.result(), *body};
}

// However this machine is named, nothing reaches it; nor does anything but
// a plain web address.
TEST(FetchGate, ThisMachineIsNeverAskedHoweverItIsWritten) {
  PageTestServer server;
  server.route("/x.png", {200, {{"Content-Type", "image/png"}}, "png"});
  ManualDelayedCalls delays;
  FetchGate gate(delays);
  const QByteArray port = server.base().split(':').last();
  const struct {
    QByteArray base;
    FetchEnd end;
  } cases[] = {
      {server.base(), FetchEnd::refusedAddress},
      {"http://localhost:" + port, FetchEnd::refusedAddress},
      {"http://2130706433:" + port, FetchEnd::refusedAddress},
      {"http://127.1:" + port, FetchEnd::refusedAddress},
      {"http://0x7f.0.0.1:" + port, FetchEnd::refusedAddress},
      {"http://[::1]:" + port, FetchEnd::refusedAddress},
      {"http://[::ffff:127.0.0.1]:" + port, FetchEnd::refusedAddress},
      {"http://0.0.0.0:" + port, FetchEnd::refusedAddress},
      {"ftp://127.0.0.1:" + port, FetchEnd::refusedAddress},
      {"http://me:secret@127.0.0.1:" + port, FetchEnd::refusedAddress},
  };
  for (const auto& c : cases) {
    const Fetched result = fetched(gate, QString::fromLatin1(c.base + "/x.png"));
    EXPECT_EQ(result.outcome.end, c.end) << c.base.constData();
    EXPECT_FALSE(result.outcome.answer) << c.base.constData();
  }
  EXPECT_EQ(server.requests("/x.png"), 0);
  EXPECT_EQ(fetched(gate, u"file:///etc/passwd"_qs).outcome.end, FetchEnd::refusedAddress);
}

class FetchGateEnds : public ::testing::Test {
protected:
  PageTestServer server;
  ManualDelayedCalls delays;
  // The pages are this machine's: fetched only because the test says so.
  FetchGate gate{delays, FetchAddresses::any};
};

TEST_F(FetchGateEnds, EachWayAFetchEndsIsTold) {
  FetchLimits small;
  small.mostBytes = 100;
  PageTestServer::Reply streamed{200, {{"Content-Type", "image/png"}}, {}, PageTestServer::Reply::Behaviour::stream};
  PageTestServer::Reply undeclared{200, {{"Content-Type", "image/png"}}, QByteArray(101, 'u')};
  undeclared.declareLength = false;
  server.route("/ok", {200, {{"Content-Type", "image/png"}}, QByteArray(100, 'k')});
  server.route("/declared", {200, {{"Content-Type", "image/png"}}, QByteArray(101, 'd')});
  server.route("/undeclared", undeclared);
  server.route("/streamed", streamed);
  server.route("/missing", {404, {{"Content-Type", "text/html"}}, "gone"});
  const struct {
    const char* path;
    FetchEnd end;
    int status;
    qsizetype bodyBytes;
  } cases[] = {
      {"/ok", FetchEnd::complete, 200, 100},         {"/declared", FetchEnd::tooLarge, 200, 0},
      {"/undeclared", FetchEnd::tooLarge, 200, 100}, {"/streamed", FetchEnd::tooLarge, 200, 100},
      {"/missing", FetchEnd::complete, 404, 4},
  };
  for (const auto& c : cases) {
    const Fetched result = fetched(gate, server.url(c.path), small);
    EXPECT_EQ(result.outcome.end, c.end) << c.path;
    ASSERT_TRUE(result.outcome.answer) << c.path;
    EXPECT_EQ(result.outcome.answer->status, c.status) << c.path;
    EXPECT_EQ(result.body.size(), c.bodyBytes) << c.path;
  }
  // A receiver that wants none of it stops the fetch at its head.
  const Fetched refused = fetched(gate, server.url("/ok"), small, [](const FetchAnswer&) { return false; });
  EXPECT_EQ(refused.outcome.end, FetchEnd::stopped);
  EXPECT_TRUE(refused.body.isEmpty());
  // Past the limit, only a receiver that wants the start reads on.
  small.refuseDeclaredLonger = false;
  const Fetched cut = fetched(gate, server.url("/declared"), small);
  EXPECT_EQ(cut.outcome.end, FetchEnd::tooLarge);
  EXPECT_EQ(cut.body, QByteArray(100, 'd'));
}

// A redirect leads to any web address, on another host or port too, within
// the hop limit; anything but a web address ends the fetch.
TEST_F(FetchGateEnds, RedirectsAreFollowedToAnyWebAddressWithinTheLimit) {
  const QByteArray port = server.base().split(':').last();
  PageTestServer other;
  other.route("/ok", {200, {{"Content-Type", "image/png"}}, "other"});
  server.route("/ok", {200, {{"Content-Type", "image/png"}}, "png"});
  server.route("/same", {302, {{"Location", "/ok"}}, ""});
  server.route("/elsewhere", {302, {{"Location", "http://localhost:" + port + "/ok"}}, ""});
  server.route("/other-port", {301, {{"Location", other.base() + "/ok"}}, ""});
  server.route("/file", {302, {{"Location", "file:///etc/passwd"}}, ""});
  server.route("/loop", {302, {{"Location", server.base() + "/loop"}}, ""});
  FetchLimits limits;
  EXPECT_EQ(fetched(gate, server.url("/same"), limits).body, QByteArray("png"));
  EXPECT_EQ(fetched(gate, server.url("/elsewhere"), limits).body, QByteArray("png"));
  EXPECT_EQ(fetched(gate, server.url("/other-port"), limits).body, QByteArray("other"));
  EXPECT_EQ(server.requests("/ok"), 2);
  EXPECT_EQ(fetched(gate, server.url("/file"), limits).outcome.end, FetchEnd::refusedRedirect);
  limits.mostRedirects = 3;
  EXPECT_EQ(fetched(gate, server.url("/loop"), limits).outcome.end, FetchEnd::refusedRedirect);
  // The client may send a request again on a connection the server closed.
  EXPECT_LE(server.requests("/loop"), 2 * 4);
  EXPECT_GE(server.requests("/loop"), 4);
}

TEST_F(FetchGateEnds, AServerThatNeverAnswersEndsAtTheDeadline) {
  server.route("/hang", {200, {}, {}, PageTestServer::Reply::Behaviour::hang});
  FetchLimits limits;
  limits.deadline = std::chrono::milliseconds(3000);
  const Fetched hung = fetched(gate, server.url("/hang"), limits, {}, [&] {
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/hang") == 1; }, 20000));
    delays.advance(std::chrono::milliseconds(3000));
  });
  EXPECT_EQ(hung.outcome.end, FetchEnd::deadline);
}

TEST(FetchGate, FetchesInFlightEndWithTheGate) {
  PageTestServer server;
  server.route("/hang", {200, {}, {}, PageTestServer::Reply::Behaviour::hang});
  ManualDelayedCalls delays;
  Pending<FetchOutcome> future;
  {
    FetchGate gate(delays, FetchAddresses::any);
    future = gate.fetch(QUrl(server.url("/hang")), {}, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/hang") == 1; }, 20000));
  }
  EXPECT_TRUE(future.isCanceled());
  EXPECT_EQ(delays.pending(), 0);
}

} // namespace
} // namespace velmora

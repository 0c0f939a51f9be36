// The transport against the test server: delivery both ways, each fault of
// the server ending with nothing lost, the refused token, replays, the
// restart after the server died, and the store's own rules.
#include "SyncTestLoop.h"

#include "tests/support/SyncTestServer.h"

#include "Velmora/sync/transport/SyncHttp.h"
#include "Velmora/sync/transport/SyncRowStore.h"
#include "Velmora/sync/transport/SyncService.h"
#include "Velmora/sync/transport/SyncTransport.h"

#include "core/sync/SyncValueText.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Drives SyncTransport objects, each over its own file in a temporary directory, against a
// SyncTestServer running in the same program. Rows are registers holding one version, encoded to
// text; a test writes them, runs events until the transport's status, its revision or the server's
// request log shows the awaited state, and then checks what both sides hold. Faults are injected
// by request path, before the request that should meet them. The last tests call SyncRowStore and
// SyncService directly, so no polling gets between their steps.
SyncRegister transportRegister(const QString& peer, std::int64_t counter, const QString& value) {
  SyncVersion version{peer + QStringLiteral(":") + QString::number(counter), {{peer, counter}}, value};
  return SyncRegister{{version}};
}

// The encoded text is the row's state. For instance peer "A", counter 1 and value "x" give one
// version "A:1" with the counters {A: 1}. Tests compare these texts directly, so equal registers
// have to encode to equal text.
SyncRow transportRow(const QString& key, const SyncRegister& value) {
  return {key, SyncProjection::encode(value).value()};
}

// Polls and retries are milliseconds apart, so many of them fit into the 20 s that runUntil
// allows, and a request left hanging is given up soon enough for a retry to be seen.
SyncTransportOptions quickOptions() {
  SyncTransportOptions options;
  options.pollIntervalMs = 20;
  options.backoffUnitMs = 10;
  options.backoffCapMs = 80;
  options.timeoutMs = 400;
  return options;
}

// Transports are locals of the tests, so they are gone before the server and the directory are
// destroyed.
class SyncTransportFixture : public ::testing::Test {
protected:
  // Opening the same name twice gives a transport on the same file, which is how the tests imitate
  // a restart. An empty address means the fixture's own server.
  std::unique_ptr<SyncTransport> open(const QString& name, const QString& token = QStringLiteral("token-a"),
                                      QUrl address = {}) {
    return std::make_unique<SyncTransport>(dir.filePath(name), address.isEmpty() ? server.url() : address, token,
                                           QStringLiteral("account"), quickOptions());
  }
  // Having nothing pending is not enough: a transport that has never exchanged anything has no
  // pending rows either, so a finished sync and a live connection are required too.
  static bool delivered(const SyncTransport& transport) {
    const SyncTransportStatus status = transport.status();
    return status.connected && status.hasSynced && status.pending == 0 && !status.busy;
  }
  // Reads all rows, not just those changed since a revision. A failed read and an absent key both
  // come back as nullopt.
  static std::optional<QString> stateOf(SyncTransport& transport, const QString& key) {
    for (const SyncRow& row : awaitResult(transport.rows(std::nullopt)).value_or(std::vector<SyncRow>{}))
      if (row.key == key) return row.state;
    return std::nullopt;
  }

  // First: the server's thread needs the application.
  QCoreApplication& app = syncTestApplication();
  QTemporaryDir dir;
  SyncTestServer server;
};

TEST_F(SyncTransportFixture, ARowWrittenOnOneDeviceReachesAnother) {
  auto a = open(QStringLiteral("a.sqlite"));
  auto b = open(QStringLiteral("b.sqlite"));
  ASSERT_TRUE(awaitResult(a->connect()));
  ASSERT_TRUE(awaitResult(b->connect()));
  // Taken before the other device writes, so a different revision later can only mean that
  // something arrived. It also serves below as the starting point for asking what changed.
  const std::uint64_t before = *b->dataRevision();

  const SyncRow row =
      transportRow(QStringLiteral("block:B1"), transportRegister(QStringLiteral("A"), 1, QStringLiteral("x")));
  ASSERT_TRUE(awaitResult(a->write({row})));
  EXPECT_GE(a->status().pending, 0);
  ASSERT_TRUE(runUntil([&] { return delivered(*a); }));
  ASSERT_TRUE(runUntil([&] { return *b->dataRevision() != before; }));
  EXPECT_EQ(stateOf(*b, row.key), row.state);
  EXPECT_EQ(awaitResult(b->keys()).value_or(std::vector<QString>{}), std::vector<QString>{row.key});

  // Asked for what changed since a revision: only the received row, once.
  const std::uint64_t now = *b->dataRevision();
  EXPECT_EQ(awaitResult(b->rows(before)).value_or(std::vector<SyncRow>{}), std::vector<SyncRow>{row});
  // The fallback holds a row on purpose: a failed read then fails the check instead of passing for
  // an empty answer.
  EXPECT_TRUE(awaitResult(b->rows(now)).value_or(std::vector<SyncRow>{row}).empty());
  const SyncRow own =
      transportRow(QStringLiteral("block:B2"), transportRegister(QStringLiteral("B"), 1, QStringLiteral("y")));
  ASSERT_TRUE(awaitResult(b->write({own})));
  EXPECT_TRUE(awaitResult(b->rows(now)).value_or(std::vector<SyncRow>{row}).empty()) << "its own writes are not news";
  // A transport opened again on the same file reports revisions past every stamp.
  b.reset();
  auto again = open(QStringLiteral("b.sqlite"));
  ASSERT_TRUE(awaitResult(again->keys()));
  EXPECT_GT(*again->dataRevision(), now);

  // Requests carry the token and never anything else.
  for (const auto& request : server.requests())
    EXPECT_TRUE(request.authorization == "Bearer token-a") << request.authorization.constData();
}

TEST_F(SyncTransportFixture, APollWithNothingToSendLeavesTheTransportIdle) {
  auto a = open(QStringLiteral("a.sqlite"));
  ASSERT_TRUE(awaitResult(a->connect()));
  ASSERT_TRUE(runUntil([&] { return delivered(*a); }));
  // The next poll asks for news and never hears back: it is not delivering.
  const int before = server.count("v1/rows/exchange");
  server.inject("v1/rows/exchange", {SyncTestServer::Fault::hang});
  ASSERT_TRUE(runUntil([&] { return server.count("v1/rows/exchange") > before; }));
  // The hung exchange is still open here, yet busy stays false because it carries no row;
  // delivered would be false otherwise.
  EXPECT_TRUE(delivered(*a));

  // One carrying a row is.
  server.clearFaults();
  ASSERT_TRUE(runUntil([&] { return delivered(*a); }));
  // (Several: a routine poll may take the first.)
  server.inject("v1/rows/exchange", {SyncTestServer::Fault::hang}, 3);
  const SyncRow row =
      transportRow(QStringLiteral("block:B1"), transportRegister(QStringLiteral("A"), 1, QStringLiteral("x")));
  ASSERT_TRUE(awaitResult(a->write({row})));
  // The hang keeps the exchange open long enough for busy to be seen. With a prompt reply it could
  // rise and fall between two looks.
  EXPECT_TRUE(runUntil([&] { return a->status().busy; }));
}

// Each fault gets its own file and row key, fault-0.sqlite with block:F0 and so on. The server is
// shared by all passes, so with one common key a row delivered in an earlier pass would satisfy
// the later ones.
TEST_F(SyncTransportFixture, EveryServerFaultEndsDeliveredWithTheIssueShownMeanwhile) {
  using Fault = SyncTestServer::Fault;
  const std::vector<std::pair<const char*, SyncTestServer::Injected>> faults = {
      {"dropped connection", {Fault::drop}},  {"500", {Fault::status, 500}},           {"503", {Fault::status, 503}},
      {"429", {Fault::status, 429}},          {"slow reply", {Fault::slow, 200, 150}}, {"hung reply", {Fault::hang}},
      {"malformed JSON", {Fault::malformed}},
  };
  int n = 0;
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    // A failing server keeps failing until the test has seen the issue: a
    // busy machine may not look while a brief one stands.
    const bool failing = fault.fault != Fault::slow;
    // A slow reply still arrives, so that case needs no lasting fault and no issue is demanded of
    // it.
    server.inject("v1/rows/exchange", fault, failing ? 1000 : 2);
    auto transport = open(QStringLiteral("fault-%1.sqlite").arg(n));
    const SyncRow row = transportRow(QStringLiteral("block:F%1").arg(n),
                                     transportRegister(QStringLiteral("A"), 1, QStringLiteral("v")));
    // Written before connecting, so nothing can have been sent yet and the pending count is
    // exactly 1.
    ASSERT_TRUE(awaitResult(transport->write({row})));
    EXPECT_EQ(transport->status().pending, 1);
    ASSERT_TRUE(awaitResult(transport->connect()));
    if (failing) {
      ASSERT_TRUE(runUntil([&] { return transport->status().issue.has_value(); }));
      // A service too busy to take the request now says so, and that sync goes on.
      if (fault.fault == Fault::status && (fault.status == 503 || fault.status == 429)) {
        EXPECT_EQ(transport->status().issue, QStringLiteral("The sync service is busy. Sync will try again shortly."));
      }
      EXPECT_FALSE(transport->status().connected);
      EXPECT_EQ(transport->status().pending, 1) << "nothing lost while failing";
      server.clearFaults();
    }
    // No new write or connect happens after the faults are cleared: the transport has to recover
    // through its own retries.
    ASSERT_TRUE(runUntil([&] { return delivered(*transport); }));
    EXPECT_FALSE(transport->status().issue.has_value());
    EXPECT_TRUE(server.rows().contains(row.key));
    // The slow case can end with one of its two injections unused, which would otherwise hit the
    // next transport.
    server.clearFaults();
    ++n;
  }
}

TEST_F(SyncTransportFixture, ARefusedTokenStopsEveryRequestUntilDisconnect) {
  server.requireToken("good");
  auto refused = open(QStringLiteral("refused.sqlite"), QStringLiteral("bad"));
  auto accepted = open(QStringLiteral("accepted.sqlite"), QStringLiteral("good"));
  ASSERT_TRUE(awaitResult(refused->connect()));
  ASSERT_TRUE(runUntil([&] { return refused->status().requiresSignIn; }));
  EXPECT_EQ(refused->status().issue, SyncServiceError::http(401).description());
  // Both devices share one request log, so the authorization header is what tells them apart.
  auto refusedRequests = [&] {
    const auto log = server.requests();
    return std::count_if(log.begin(), log.end(), [](const auto& r) { return r.authorization == "Bearer bad"; });
  };
  const auto afterRefusal = refusedRequests();

  // While another device exchanges several times, the refused one sends nothing.
  ASSERT_TRUE(awaitResult(accepted->connect()));
  // The other device's exchanges serve as the clock. If the refused device made one request, this
  // waits for 7 exchanges, at least 6 of them from the accepted one, which leaves time for several
  // polls the refused device must not make.
  ASSERT_TRUE(runUntil([&] { return server.count("v1/rows/exchange") >= afterRefusal + 6; }));
  // A write is still accepted and kept in the file after the refusal; it must not start a request,
  // and the row stays pending.
  ASSERT_TRUE(awaitResult(refused->write(
      {transportRow(QStringLiteral("block:R"), transportRegister(QStringLiteral("A"), 1, QStringLiteral("r")))})));
  ASSERT_TRUE(runUntil([&] { return server.count("v1/rows/exchange") >= afterRefusal + 10; }));
  EXPECT_EQ(refusedRequests(), afterRefusal);
  EXPECT_EQ(refused->status().pending, 1);
}

TEST_F(SyncTransportFixture, AReplayedOldStateJoinsToNothingNew) {
  auto a = open(QStringLiteral("a.sqlite"));
  ASSERT_TRUE(awaitResult(a->connect()));
  const QString key = QStringLiteral("block:B1");
  const SyncRegister first = transportRegister(QStringLiteral("A"), 1, QStringLiteral("one"));
  SyncRegister second = transportRegister(QStringLiteral("A"), 2, QStringLiteral("two"));
  // Each state is delivered before the next is written, so the server has really received both and
  // has an older one to replay.
  ASSERT_TRUE(awaitResult(a->write({transportRow(key, first)})));
  ASSERT_TRUE(runUntil([&] { return delivered(*a); }));
  ASSERT_TRUE(awaitResult(a->write({transportRow(key, second)})));
  ASSERT_TRUE(runUntil([&] { return delivered(*a); }));
  const std::uint64_t revision = *a->dataRevision();

  server.inject("v1/rows/exchange", {SyncTestServer::Fault::replayOld});
  const int before = server.count("v1/rows/exchange");
  // The first exchange takes the replay; waiting for further ones gives the transport time to have
  // handled that reply.
  ASSERT_TRUE(runUntil([&] { return server.count("v1/rows/exchange") >= before + 3; }));
  EXPECT_EQ(stateOf(*a, key), transportRow(key, second).state);
  // Version A:2 already covers A:1, so the replay must not count as news. A moved revision would
  // make readers fetch rows that did not change.
  EXPECT_EQ(*a->dataRevision(), revision);
}

TEST_F(SyncTransportFixture, ARowWrittenJustBeforeTheServerDiedIsDeliveredAfterARestart) {
  const SyncRow row =
      transportRow(QStringLiteral("block:Late"), transportRegister(QStringLiteral("A"), 1, QStringLiteral("late")));
  QUrl deadAddress;
  {
    auto dying = std::make_unique<SyncTestServer>();
    deadAddress = dying->url();
    // Without the hang the row could reach this server before it goes away, and nothing would be
    // left to deliver after the restart.
    dying->inject("v1/rows/exchange", {SyncTestServer::Fault::hang}, 100);
    auto transport = open(QStringLiteral("late.sqlite"), QStringLiteral("token-a"), deadAddress);
    ASSERT_TRUE(awaitResult(transport->connect()));
    ASSERT_TRUE(awaitResult(transport->write({row})));
    // The server goes first, so disconnect and close have to cope with a peer that is already
    // gone.
    dying.reset();
    transport->disconnect();
    transport->close();
  }
  // Same file, but now with the fixture's server, which has never seen the row; it can only come
  // from what the first transport stored.
  auto restarted = open(QStringLiteral("late.sqlite"));
  ASSERT_TRUE(awaitResult(restarted->connect()));
  ASSERT_TRUE(runUntil([&] { return delivered(*restarted); }));
  ASSERT_TRUE(server.rows().contains(row.key));
  EXPECT_EQ(SyncProjection::encode(server.rows().at(row.key).value).value(), row.state);
}

TEST_F(SyncTransportFixture, DisconnectReturnsAtOnceWithAHungServer) {
  // Set before connecting and for many exchanges, so that none can complete and deliver the row
  // before busy has been seen.
  server.inject("v1/rows/exchange", {SyncTestServer::Fault::hang}, 100);
  auto transport = open(QStringLiteral("hung.sqlite"));
  ASSERT_TRUE(awaitResult(transport->connect()));
  // A row to deliver, so the hung exchange is a delivering one.
  const SyncRow row =
      transportRow(QStringLiteral("block:B1"), transportRegister(QStringLiteral("A"), 1, QStringLiteral("x")));
  ASSERT_TRUE(awaitResult(transport->write({row})));
  ASSERT_TRUE(runUntil([&] { return transport->status().busy; }));
  transport->disconnect();
  ASSERT_TRUE(runUntil([&] { return !transport->status().busy; }));
  EXPECT_FALSE(transport->status().connected);
  transport->close();
  transport.reset();
}

// A write larger than one exchange may carry goes in batches, one right
// after another, not one per polling interval.
TEST_F(SyncTransportFixture, AWriteLargerThanAnExchangeGoesInBoundedBatchesOneAfterAnother) {
  SyncTransportOptions options = quickOptions();
  // A poll is a minute away while the wait below allows 10 s, so a batch left for the next poll
  // would fail the test.
  options.pollIntervalMs = 60'000;
  options.batchBytes = 300;
  SyncTransport transport(dir.filePath(QStringLiteral("a.sqlite")), server.url(), QStringLiteral("token-a"),
                          QStringLiteral("account"), options);
  ASSERT_TRUE(awaitResult(transport.connect()));
  // Lets the opening exchange finish first, so the exchanges counted below come from the write and
  // not from connecting.
  ASSERT_TRUE(runUntil([&] { return delivered(transport); }));
  std::vector<SyncRow> rows;
  for (int i = 0; i < 5; ++i)
    rows.push_back(
        transportRow(QStringLiteral("block:B%1").arg(i), transportRegister(QStringLiteral("A"), 1, QString(40, u'x'))));
  const int before = server.count("v1/rows/exchange");
  ASSERT_TRUE(awaitResult(transport.write(rows)));
  ASSERT_TRUE(runUntil([&] { return server.rows().size() == 5 && delivered(transport); }, 10'000))
      << "every batch went without waiting a minute";
  // If no more than two rows fit into 300 bytes, five rows need at least three exchanges: 2 + 2 +
  // 1.
  EXPECT_GE(server.count("v1/rows/exchange") - before, 3);
  for (const auto& request : server.requests()) {
    const auto envelope = SyncExchangeEnvelope::decoded(request.body);
    ASSERT_TRUE(envelope);
    qsizetype bytes = 0;
    // Counts the UTF-8 bytes of key and state only; the text of the envelope around the rows is
    // not part of the limit.
    for (const SyncRow& row : envelope->records) bytes += row.key.toUtf8().size() + row.state.toUtf8().size();
    EXPECT_LE(bytes, 300);
  }
  transport.close();
}

// The steps build on one another: the same row is written, sent, received and written again, and
// each check depends on the state left by the one before.
TEST(SyncRowStoreRules, ADirtyRowKeepsItsVersionsAndDeliveryClearsOnlyWhatWasSent) {
  QTemporaryDir dir;
  SyncRowStore store;
  ASSERT_TRUE(store.open(dir.filePath(QStringLiteral("rows.sqlite"))));
  const QString key = QStringLiteral("block:B1");
  const SyncRegister local = transportRegister(QStringLiteral("A"), 2, QStringLiteral("local"));
  const SyncRegister older = transportRegister(QStringLiteral("A"), 1, QStringLiteral("old"));
  ASSERT_TRUE(store.write({transportRow(key, local)}));
  // Keeps the row as it was when sent, version A:2, to be confirmed later when the store already
  // holds something newer.
  auto sent = store.dirty(10);
  ASSERT_TRUE(sent && sent->size() == 1);
  // The second argument limits the bytes. If the limit held for the first row too, a row larger
  // than it could never be sent and would block the rest.
  auto tight = store.dirty(10, 1);
  ASSERT_TRUE(tight && tight->size() == 1) << "the first row goes whatever its size";

  // An older server state changes nothing; the row stays dirty.
  EXPECT_EQ(store.receive({transportRow(key, older)}, QStringLiteral("5")), false);
  // The cursor moves on even though the received row changed nothing.
  EXPECT_EQ(store.cursor(), QStringLiteral("5"));
  EXPECT_EQ(store.pendingCount(), 1);

  // Written again after it was sent: delivery of the old sending keeps it dirty.
  const SyncRegister newer = transportRegister(QStringLiteral("A"), 3, QStringLiteral("newer"));
  ASSERT_TRUE(store.write({transportRow(key, newer)}));
  // Confirms A:2 while the row now holds A:3. Clearing the mark by key alone would lose the newer
  // write, as it would never be sent.
  ASSERT_TRUE(store.delivered(*sent));
  EXPECT_EQ(store.pendingCount(), 1);
  auto again = store.dirty(10);
  ASSERT_TRUE(again && again->size() == 1);
  EXPECT_EQ(again->front().row.state, transportRow(key, newer).state);
  ASSERT_TRUE(store.delivered(*again));
  EXPECT_EQ(store.pendingCount(), 0);

  // A concurrent version from elsewhere joins beside the local one.
  const SyncRegister other = transportRegister(QStringLiteral("B"), 1, QStringLiteral("theirs"));
  // The counters {A: 3} and {B: 1} do not cover each other, so neither version replaces the other
  // and the register ends with two. The result is true because the row changed, unlike for the
  // older state above.
  EXPECT_EQ(store.receive({transportRow(key, other)}, QStringLiteral("6")), true);
  auto rows = store.rows();
  ASSERT_TRUE(rows && rows->size() == 1);
  EXPECT_EQ(SyncProjection::decode<SyncRegister>(rows->front().state)->versions.size(), 2u);
}

// Escaping matters because a raw id could change the address: "../account" appended to v1/devices/
// would resolve to v1/account, and the DELETE would be aimed at the account instead of a device.
// With the slash written as %2F it remains a single segment.
TEST(SyncServiceRequests, ADeviceIdIsOneEscapedPathSegment) {
  syncTestApplication();
  SyncTestServer server;
  QNetworkAccessManager network;
  SyncService service(network, server.url(), QStringLiteral("token"));
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {QStringLiteral("D1"), "v1/devices/D1"},
      {QStringLiteral("../account"), "v1/devices/..%2Faccount"},
      {QStringLiteral("a?b#c"), "v1/devices/a%3Fb%23c"},
      {QStringLiteral("x/y"), "v1/devices/x%2Fy"},
  };
  std::vector<SyncTestServer::Device> devices;
  for (const auto& [id, path] : cases) devices.push_back({id, QStringLiteral("Device")});
  // The server knows the devices by their raw ids, while the requests carry them escaped.
  server.setAccount(std::nullopt, devices);
  // A path step alone cannot be one segment: no request is made for it.
  for (const QString& id : {QString(), QStringLiteral("."), QStringLiteral("..")})
    EXPECT_FALSE(SyncHttp::devicePath(id).has_value()) << id.toStdString();
  for (const auto& [id, expected] : cases) {
    SCOPED_TRACE(id.toStdString());
    auto result = awaitResult(service.request(*SyncHttp::devicePath(id), "DELETE"));
    EXPECT_TRUE(result.has_value());
    ASSERT_FALSE(server.requests().empty());
    // Compares the path in its escaped form; a decoded one could not show whether a slash was part
    // of the id or a separator.
    EXPECT_EQ(server.requests().back().path, expected);
    EXPECT_EQ(server.requests().back().method, "DELETE");
  }
}

TEST(SyncServiceRequests, StatusesAndUnreadableRepliesBecomeTheirErrors) {
  syncTestApplication();
  SyncTestServer server;
  QNetworkAccessManager network;
  SyncService service(network, server.url(), std::nullopt);
  // 403 has to ask for a new sign-in just as the 401 of a refused token does.
  server.inject("v1/account", {SyncTestServer::Fault::status, 403});
  auto refused = awaitResult(service.request(QStringLiteral("v1/account"), "GET"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().requiresSignIn());
  auto missing = awaitResult(service.request(QStringLiteral("v1/nothing"), "GET"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().isHttp(404));
  // The network layer may resend an idempotent request once on a dropped connection.
  server.inject("v1/account", {SyncTestServer::Fault::drop}, 2);
  auto dropped = awaitResult(service.request(QStringLiteral("v1/account"), "GET"));
  ASSERT_FALSE(dropped.has_value());
  EXPECT_EQ(dropped.error().kind, SyncServiceError::Kind::network);
  EXPECT_FALSE(SyncService::validatedServer(QStringLiteral("ftp://example.com")).has_value());
  // Spaces around an address are tolerated, while a scheme such as ftp is refused.
  EXPECT_TRUE(SyncService::validatedServer(QStringLiteral(" https://sync.example ")).has_value());
}

} // namespace
} // namespace velmora::testing

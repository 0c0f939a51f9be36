// A register holds at most 128 versions on the service, the number of
// writers whose versions a register can hold and still be written over (a
// clock's bound): a device pushing more in one row, or a row whose join
// with the service's copy would hold more, is refused with 400 and nothing
// is kept, and the register stays usable by the program's own writes. And
// an exchange is worked through a slice at a time, other work of the
// service's thread running between its slices.
#include "ServiceFixture.h"

#include "sync-service/service/RowExchange.h"

namespace velmora::service::testing {
namespace {

// `count` versions of one record by as many writers, none aware of another.
SyncRow concurrentRow(const QString& key, int count, int firstWriter = 0) {
  SyncRegister many;
  for (int i = firstWriter; i < firstWriter + count; ++i) {
    const QString peer = QStringLiteral("W%1").arg(i);
    many.versions.push_back({peer + QStringLiteral(":1"), {{peer, 1}}, QStringLiteral("10")});
  }
  return {key, SyncProjection::encode(many).value()};
}

using ServiceRegisterBound = ServiceFixture;

TEST_F(ServiceRegisterBound, ARegisterHoldsAtMostAsManyVersionsAsAClockHoldsWriters) {
  ASSERT_EQ(kMaxSyncRegisterVersions, 128u);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const QString key = QStringLiteral("trash:B1");

  const Exchanged flood = exchange(desk, {concurrentRow(key, 2000)}, QStringLiteral("0"));
  EXPECT_EQ(flood.status, 400);
  const Exchanged most = exchange(desk, {concurrentRow(key, 128)}, QStringLiteral("0"));
  EXPECT_EQ(most.status, 200);
  EXPECT_EQ(exchange(desk, {concurrentRow(key, 1, 500)}, QStringLiteral("0")).status, 400)
      << "one more writer's version would make 129";

  // A write by one of the writers that has seen every version supersedes
  // them all: its clock holds the 128 writers, as many as a clock may.
  SyncClock seen;
  for (int i = 0; i < 128; ++i) seen[QStringLiteral("W%1").arg(i)] = 1;
  seen[QStringLiteral("W0")] = 2;
  const Exchanged settled =
      exchange(desk, {row(key, QStringLiteral("W0"), 2, QStringLiteral("20"), seen)}, QStringLiteral("0"));
  EXPECT_EQ(settled.status, 200);
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  const Exchanged read = exchange(laptop, {}, QStringLiteral("0"));
  ASSERT_TRUE(read.rows.contains(key));
  EXPECT_EQ(SyncProjection::decode<SyncRegister>(read.rows.at(key))->versions.size(), 1u);
}

TEST(RowExchangeSlices, OtherWorkRunsBetweenTheSlicesOfAnExchange) {
  syncTestApplication();
  auto db = ServiceDatabase::open(QStringLiteral(":memory:"));
  ASSERT_TRUE(db);
  AccountUsage usage;
  ExchangeLimits limits;
  limits.sliceCost = 1; // a row a slice
  RowExchanges exchanges(**db, usage, limits);
  std::vector<SyncRow> rows;
  for (int i = 0; i < 50; ++i)
    rows.push_back(row(QStringLiteral("trash:B%1").arg(i), QStringLiteral("P"), 1, QStringLiteral("10")));

  std::optional<int> status;
  exchanges.exchange(QStringLiteral("A"), RowSpace::library,
                     SyncExchangeEnvelope{rows, QStringLiteral("0"), std::nullopt}.encoded(),
                     [&](ServiceReply reply) { status = reply.status; });
  EXPECT_FALSE(status) << "nothing is done before the event loop runs";
  // Another request's work, queued again each time it runs.
  int ranBetween = 0;
  QObject context;
  std::function<void()> other = [&] {
    if (status) return;
    ++ranBetween;
    QMetaObject::invokeMethod(&context, other, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(&context, other, Qt::QueuedConnection);
  ASSERT_TRUE(runUntil([&] { return status.has_value(); }));
  EXPECT_EQ(*status, 200);
  EXPECT_GE(ranBetween, 50) << "other work ran between the rows";
}

} // namespace
} // namespace velmora::service::testing

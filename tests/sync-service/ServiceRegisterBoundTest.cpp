// A register holds at most 128 versions on the service, the number of
// writers whose versions a register can hold and still be written over (a
// clock's bound): a device pushing more in one row, or a row whose join
// with the service's copy would hold more, is refused with 400 and nothing
// is kept, and the register stays usable by the program's own writes.
#include "ServiceFixture.h"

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
  const Exchanged settled = exchange(desk, {row(key, QStringLiteral("W0"), 2, QStringLiteral("20"), seen)}, QStringLiteral("0"));
  EXPECT_EQ(settled.status, 200);
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  const Exchanged read = exchange(laptop, {}, QStringLiteral("0"));
  ASSERT_TRUE(read.rows.contains(key));
  EXPECT_EQ(SyncProjection::decode<SyncRegister>(read.rows.at(key))->versions.size(), 1u);
}

} // namespace
} // namespace velmora::service::testing

// The save preparation as the shell builds it: the daily expiry of the
// ledger, then the capture into the replicas.
#include "tests/Velmora/sync/SyncTestSupport.h"

#include "Velmora/activity/ActivityExpiryCapture.h"
#include "Velmora/sync/SyncCaptureCache.h"

#include "core/activity/ActivitySync.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

ActivityEvent expiryEventAt(const ActivityLedger& ledger, const char* operation, Timestamp at) {
  const DayCalendar utcDays(QTimeZone::utc());
  return ActivityEvent::make(QString::fromUtf8(operation), ledger.policy.generation, QStringLiteral("device"),
                             ActivityTarget::thought(QStringLiteral("T1")), ActivityKind::edited, u"Notes", at,
                             utcDays);
}

std::optional<QString> lastValue(const SyncReplica& replica, const QString& key) {
  const SyncRegister* r = replica.records.find(key);
  if (!r || r->versions.empty()) return std::nullopt;
  return r->versions.back().value;
}

// The ledger is expired by the first save of each day, before the capture:
// an old event that arrives later in the day is captured, and deleted from
// the replica by the first save after midnight.
TEST(SaveCaptureExpiry, TheDailyExpiryComesFirstOncePerDay) {
  const FixedZone zone(QTimeZone::utc());
  const Timestamp morning = Timestamp::fromUnixSeconds(1741996800 + 10 * 3600); // 2025-03-15 10:00 UTC
  ManualClock clock(morning);
  ActivityExpiryCapture capture(std::make_unique<SyncCaptureCache>(), clock, zone);

  Archive archive = syncedArchive(smallLibrary());
  archive.activity = newActivityLedger(Timestamp{0}, true);
  appendActivity(*archive.activity, expiryEventAt(*archive.activity, "recent", morning.adding(-10 * 86400)));
  const Archive first = capture.prepare(archive).value();
  ASSERT_EQ(first.activity->events.size(), 1);

  Archive withOld = first;
  const ActivityEvent old = expiryEventAt(*withOld.activity, "old", morning.adding(-400 * 86400));
  appendActivity(*withOld.activity, old);
  QString oldKey;
  for (const auto& [id, e] : withOld.activity->events)
    if (e.operationID == QStringLiteral("old")) oldKey = ActivitySync::eventKeyPrefix + id;
  ASSERT_FALSE(oldKey.isEmpty());

  clock.advance(3600);
  const Archive later = capture.prepare(withOld).value();
  EXPECT_EQ(later.activity->events.size(), 2) << "expired once today already";
  EXPECT_TRUE(lastValue(*later.activitySync, oldKey));

  clock.advance(14 * 3600); // past midnight
  const Archive nextDay = capture.prepare(later).value();
  EXPECT_EQ(nextDay.activity->events.size(), 1);
  ASSERT_TRUE(nextDay.activitySync->records.contains(oldKey));
  EXPECT_FALSE(lastValue(*nextDay.activitySync, oldKey)) << "the expired event is deleted from the replica";
}

} // namespace
} // namespace velmora::testing

// The history exchange's merge given the ledger its replica was captured
// from: the same result as writing every event in afresh, also when the
// ledger changed after that capture (an event added, one removed).
#include "Velmora/activity/ActivityExchangeMerge.h"

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/activity/ActivitySync.h"
#include "core/sync/SyncValueText.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

const DayCalendar& mergeTestCalendar() {
  static const DayCalendar calendar(QTimeZone::utc());
  return calendar;
}

ActivityLedger withEvents(ActivityLedger ledger, int from, int count, const QString& device) {
  for (int i = from; i < from + count; ++i)
    appendActivity(ledger,
                   ActivityEvent::make(QStringLiteral("OP-%1").arg(i), ledger.policy.generation, device,
                                       ActivityTarget::thought(QStringLiteral("T%1").arg(i % 7)), ActivityKind::edited,
                                       u"A thought", Timestamp{700000000.0 + i * 60}, mergeTestCalendar()));
  return ledger;
}

TEST(ActivityExchangeMerge, TheCapturedLedgerGivesTheSameResultAsCapturingEverything) {
  const ActivityLedger saved = withEvents(newActivityLedger(Timestamp{700000000}, true), 0, 40, QStringLiteral("HERE"));
  SyncReplica replica =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("A")}, QStringLiteral("PEER"));
  ASSERT_TRUE(ActivitySync::capture(saved, replica, nullptr));
  replica.pending = {};

  // Another device's events, as its exchange sends them.
  SyncReplica other = replica;
  other.peerID = QStringLiteral("OTHER");
  other.counter = 0;
  const ActivityLedger theirs = withEvents(saved, 100, 5, QStringLiteral("THERE"));
  ASSERT_TRUE(ActivitySync::capture(theirs, other, &saved));
  std::vector<SyncRow> reply;
  for (const QString& key : other.pending.sorted())
    reply.push_back({key, SyncProjection::encode(*other.records.find(key)).value()});

  // Since the save: one event recorded here, one expired away.
  ActivityLedger now = withEvents(saved, 40, 1, QStringLiteral("HERE"));
  QString first;
  now.events.forEach([&](const QString& id, const ActivityEvent&) {
    if (first.isEmpty()) first = id;
  });
  now.events.remove(first);
  for (const ActivityLedger& ledger : {saved, now}) {
    ActivityExchange::MergeInput afresh{
        replica, reply, ledger, std::nullopt, {}, std::nullopt, Timestamp{700000000.0 + 200 * 60}};
    ActivityExchange::MergeInput known = afresh;
    known.captured = saved;
    auto expected = ActivityExchange::merge(afresh, mergeTestCalendar());
    auto merged = ActivityExchange::merge(known, mergeTestCalendar());
    ASSERT_TRUE(expected && merged);
    EXPECT_EQ(merged->ledger, expected->ledger);
    EXPECT_EQ(merged->replica, expected->replica);
    EXPECT_EQ(merged->ledger.events.size(), ledger.events.size() + 5);
  }
}

} // namespace
} // namespace velmora::testing

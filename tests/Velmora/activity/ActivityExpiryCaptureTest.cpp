// The save preparation's daily expiry of the ledger.
#include "ActivityTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/activity/ActivityExpiryCapture.h"

#include "core/activity/ActivityLedgerUpkeep.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// The sync capture behind the expiry: notes what it was given.
class NotingCapture final : public PassThroughCapture {
public:
  explicit NotingCapture(std::shared_ptr<std::vector<Archive>> seen) : seen_(std::move(seen)) {}
  // The clone gets the same list, so what it is given is noted where the test looks too.
  std::unique_ptr<SyncCaptureSeam> clone() const override { return std::make_unique<NotingCapture>(seen_); }
  std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) override {
    seen_->push_back(archive);
    return archive;
  }

private:
  std::shared_ptr<std::vector<Archive>> seen_;
};

TEST(ActivityExpiryCapture, ExpiresOnTheFirstSaveOfEachDayThenHandsOn) {
  const FixedZone zone(QTimeZone::utc());
  const Timestamp now = Timestamp::fromUnixSeconds(1741996800 + 10 * 3600); // 2025-03-15 10:00 UTC
  ManualClock clock(now);
  auto seen = std::make_shared<std::vector<Archive>>();
  ActivityExpiryCapture capture(std::make_unique<NotingCapture>(seen), clock, zone);

  Archive archive;
  archive.activity = newActivityLedger(Timestamp{0}, true);
  const DayCalendar calendar(zone.current());
  // Ages in days, the older first: one past the year that history is kept, one well within it. The
  // age is also the event's id.
  for (double age : {400.0, 10.0})
    appendActivity(*archive.activity,
                   ActivityEvent::make(QString::number(age), "initial", "D", ActivityTarget::thought("T"),
                                       ActivityKind::edited, u"t", now.adding(-age * 86400), calendar));

  const auto first = capture.prepare(archive);
  ASSERT_TRUE(first);
  // Only the event of 10 days is left. `archive` itself still holds both, which lets it be handed
  // in again below.
  EXPECT_EQ(first->activity->events.size(), 1);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ(seen->back().activity, first->activity) << "the sync capture sees the expired ledger";

  // Later the same day the old event (received meanwhile) waits for tomorrow.
  std::unique_ptr<SyncCaptureSeam> kept = capture.clone();
  // 11:00 on the same day. The clone has to know that today's expiry is done, or it would drop the
  // old event here and leave one.
  clock.advance(3600);
  EXPECT_EQ(kept->prepare(archive)->activity->events.size(), 2);
  // 01:00 on 16 March, a new day in the zone, so the clone expires again.
  clock.advance(14 * 3600); // past midnight
  EXPECT_EQ(kept->prepare(archive)->activity->events.size(), 1);

  // An archive without a ledger passes through and is not given one.
  Archive withoutLedger;
  EXPECT_EQ(capture.prepare(withoutLedger)->activity, std::nullopt);
}

} // namespace
} // namespace velmora::testing

// The ledger's upkeep: append, reverse, the recording switches, clearing,
// the acceptance of events from other devices and expiry.
#include "core/activity/ActivityExpiration.h"
#include "core/activity/ActivityIndex.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/foundation/Identifiers.h"
#include "tests/core/activity/ActivityTestTimes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmora;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

using velmora::test_support::kDay;
using velmora::test_support::kUtc;

// Builds an event from device "D" titled "Title" in UTC. The default generation "initial" is the
// one a fresh ledger has, so tests need another value only after a clear has replaced it. The id
// is made of operation, target, kind and day, so two calls that agree in these get the same id
// even when their times differ by a second.
ActivityEvent event(const QString& operation, const ActivityTarget& target, ActivityKind kind,
                    Timestamp time = Timestamp{1000}, const QString& generation = "initial") {
  return ActivityEvent::make(operation, generation, "D", target, kind, u"Title", time, kUtc);
}

// The ledger's map is keyed by id, so sorting by sequence is what brings back the order of
// appending. An event without a number sorts as 0, ahead of the appended ones, which start at 1.
std::vector<ActivityEvent> stored(const ActivityLedger& ledger) {
  std::vector<ActivityEvent> events;
  for (const auto& [id, stored] : ledger.events) events.push_back(stored);
  std::ranges::sort(events, {}, [](const ActivityEvent& e) { return e.sequence.value_or(0); });
  return events;
}

// The ledger keeps its own completed version of the event: appending fills in the sequence and the
// capture epoch, and the caller's event stays without them.
TEST(ActivityAppend, FirstEventGetsSequenceOneAndTheInitialEpoch) {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  const ActivityEvent first = event("OP", ActivityTarget::thought("T"), ActivityKind::edited);
  appendActivity(ledger, first);
  ASSERT_EQ(ledger.events.size(), 1);
  const ActivityEvent& kept = ledger.events.begin()->second;
  // The stored id is the event's id plus the capture epoch, and the map key must equal it. The
  // same action recorded under a later epoch would therefore get an entry of its own.
  EXPECT_EQ(kept.id, first.id + "/initial");
  EXPECT_EQ(ledger.events.begin()->first, kept.id);
  EXPECT_EQ(kept.sequence, 1);
  EXPECT_EQ(kept.captureEpoch, "initial");
  // The ledger's counter holds the last number given out, not the next free one.
  EXPECT_EQ(ledger.sequence, 1);
}

// Three reasons to refuse are covered: recording is off, visits are excluded, and the event
// belongs to a generation that a clear has ended.
TEST(ActivityAppend, RefusalsLeaveTheLedgerAsItWas) {
  ActivityLedger off = newActivityLedger(Timestamp{0}, false);
  const ActivityLedger offBefore = off;
  appendActivity(off, event("OP", ActivityTarget::thought("T"), ActivityKind::edited));
  // Comparing whole ledgers also shows that a refused event uses up no sequence number.
  EXPECT_EQ(off, offBefore);

  ActivityLedger noOpened = newActivityLedger(Timestamp{0}, true);
  setActivityIncludeOpened(noOpened, false);
  appendActivity(noOpened, event("OP", ActivityTarget::thought("T"), ActivityKind::opened));
  EXPECT_TRUE(noOpened.events.empty());
  // Excluding visits starts a new epoch but keeps the generation, so an edit marked "initial" is
  // still taken.
  appendActivity(noOpened, event("OP", ActivityTarget::thought("T"), ActivityKind::edited));
  EXPECT_EQ(noOpened.events.size(), 1);

  ActivityLedger cleared = newActivityLedger(Timestamp{0}, true);
  // Clearing gives the ledger a new generation, so the event below, still marked "initial", is
  // refused although recording is on and its time is after the clear.
  clearActivityLedger(cleared, Timestamp{1});
  appendActivity(cleared, event("OP", ActivityTarget::thought("T"), ActivityKind::edited, Timestamp{2}, "initial"));
  EXPECT_TRUE(cleared.events.empty());
  EXPECT_FALSE(cleared.sequence);
}

TEST(ActivityAppend, LongMemberListsAreStoredInPartsOf1000) {
  struct Case {
    int members;
    std::vector<int> parts;
  } cases[] = {{1000, {1000}}, {1001, {1000, 1}}, {2500, {1000, 1000, 500}}};
  for (const Case& c : cases) {
    ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
    ActivityEvent import = event("OP", ActivityTarget::imported("I"), ActivityKind::imported);
    std::vector<QString> members;
    // Each member is named after its position, so the first member of a part tells at which offset
    // that part begins.
    for (int i = 0; i < c.members; ++i) members.push_back(QString::number(i));
    import.members = members;
    appendActivity(ledger, import);

    const std::vector<ActivityEvent> events = stored(ledger);
    // The assertion has to stop the test on a wrong count, because the loop below uses the event's
    // position to index the expected parts.
    ASSERT_EQ(events.size(), c.parts.size()) << c.members;
    int offset = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].members->size(), std::size_t(c.parts[i]));
      EXPECT_EQ(events[i].members->front(), QString::number(offset));
      // Parts are events in their own right and each takes a sequence number: the 2500 members use
      // 1, 2 and 3.
      EXPECT_EQ(events[i].sequence, std::int64_t(i + 1));
      // A list that fits in one part keeps the plain id. Otherwise the offset goes in before the
      // epoch, so 2500 members give "/part-0/initial", "/part-1000/initial" and
      // "/part-2000/initial". Without the offset the parts would share one id and replace each
      // other.
      const QString expectedID =
          c.parts.size() == 1 ? import.id + "/initial" : import.id + "/part-" + QString::number(offset) + "/initial";
      EXPECT_EQ(events[i].id, expectedID);
      offset += c.parts[i];
    }
  }
}

TEST(ActivityAppend, SameIdReplacesTheEarlierEventAndStillUsesASequenceNumber) {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  ActivityEvent first = event("OP", ActivityTarget::thought("T"), ActivityKind::edited, Timestamp{1000});
  ActivityEvent second = event("OP", ActivityTarget::thought("T"), ActivityKind::edited, Timestamp{1001});
  second.title = "Later";
  // The times differ by one second but fall on the same day, and the id holds only the day. The
  // rest of the test depends on this.
  ASSERT_EQ(first.id, second.id);
  appendActivity(ledger, first);
  appendActivity(ledger, second);
  ASSERT_EQ(ledger.events.size(), 1);
  EXPECT_EQ(ledger.events.begin()->second.title, "Later");
  // The replacement takes number 2 and no stored event keeps number 1, so the numbers can have
  // gaps and the counter can be higher than the count of events.
  EXPECT_EQ(ledger.events.begin()->second.sequence, 2);
  EXPECT_EQ(ledger.sequence, 2);
}

TEST(ActivityReverse, UndoAndRedoAddOneEventPerTargetPointingBack) {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  const ActivityTarget thought = ActivityTarget::thought("T");
  // Three events of one operation concern the same thought, so undoing the operation must add one
  // event and not three.
  for (ActivityKind kind : {ActivityKind::edited, ActivityKind::renamed, ActivityKind::trashed})
    appendActivity(ledger, event("OP", thought, kind));
  appendActivity(ledger, event("OTHER", ActivityTarget::thought("U"), ActivityKind::edited));

  reverseActivity(ledger, "OP", false, "D2", Timestamp{2000}, kUtc);
  std::vector<ActivityEvent> events = stored(ledger);
  // Four events were appended and the undo adds one. The event of "OTHER" is left out of the
  // reversal.
  ASSERT_EQ(events.size(), 5u);
  const ActivityEvent undone = events.back();
  EXPECT_EQ(undone.kind, ActivityKind::undone);
  EXPECT_EQ(undone.reverses, "OP");
  EXPECT_EQ(undone.target, thought);
  EXPECT_EQ(undone.deviceID, "D2");
  EXPECT_EQ(undone.title, "Title");
  EXPECT_NE(undone.operationID, "OP");
  EXPECT_TRUE(readsAsUuid(undone.operationID));
  // The id has an empty place between the kind and the day because the event names no task. Second
  // 2000 falls on day 0, so the end reads "/undone//0/initial".
  EXPECT_EQ(undone.id, undone.operationID + "/thought:T/undone//" +
                           QString::number(localDayNumber(Timestamp{2000}, 0)) + "/initial");

  // The redo names the original operation "OP", not the undo's own one, and gets a new operation
  // id. The undo's event therefore stays in the ledger beside it.
  reverseActivity(ledger, "OP", true, "D2", Timestamp{3000}, kUtc);
  events = stored(ledger);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events.back().kind, ActivityKind::redone);
  EXPECT_EQ(events.back().reverses, "OP");
  EXPECT_NE(events.back().operationID, undone.operationID);

  // Reversals are never reversed, and unknown operations add nothing.
  const ActivityLedger before = ledger;
  // The undo's own operation does have an event in the ledger, so this call finds something and
  // must still add nothing.
  reverseActivity(ledger, undone.operationID, false, "D2", Timestamp{4000}, kUtc);
  reverseActivity(ledger, "NEVER", false, "D2", Timestamp{4000}, kUtc);
  // Equality of the whole ledger includes the counter, so neither call may use up a number.
  EXPECT_EQ(ledger, before);
}

TEST(ActivityReverse, AnIndexFollowsTheLedgerThroughEveryChange) {
  ActivityIndex index;
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  // Reverses the operation twice, on one copy with the shared index and on another by plain
  // search, and expects the same answer. Working on copies leaves the ledger unreversed, so an
  // operation can be asked about again. The index lives on between calls and has to catch up with
  // whatever the test changed in the meantime.
  const auto reversedTargets = [&](const QString& operation) {
    ActivityLedger copy = ledger;
    reverseActivity(copy, operation, false, "D", Timestamp{9000}, kUtc, &index);
    ActivityLedger scanned = ledger;
    reverseActivity(scanned, operation, false, "D", Timestamp{9000}, kUtc);
    // Targets and titles are compared rather than whole events, because each reversal makes a new
    // operation id and the two copies would differ in it.
    std::vector<std::string> targets, expected;
    for (const ActivityEvent& e : stored(copy))
      if (e.reverses) targets.push_back(e.target.id().toStdString() + " " + e.title.toStdString());
    for (const ActivityEvent& e : stored(scanned))
      if (e.reverses) expected.push_back(e.target.id().toStdString() + " " + e.title.toStdString());
    EXPECT_EQ(targets, expected) << operation.toStdString();
    return targets;
  };

  appendActivity(ledger, event("A", ActivityTarget::thought("T"), ActivityKind::edited));
  appendActivity(ledger, event("A", ActivityTarget::thought("U"), ActivityKind::trashed));
  EXPECT_THAT(reversedTargets("A"), UnorderedElementsAre("thought:T Title", "thought:U Title"));

  // Added, replaced and removed events are all seen.
  ActivityEvent renamed = event("B", ActivityTarget::thought("V"), ActivityKind::renamed);
  appendActivity(ledger, renamed);
  EXPECT_THAT(reversedTargets("B"), ElementsAre("thought:V Title"));
  // The stored id carries the epoch, so the lookup has to add "/initial" to the id the test built.
  ActivityEvent retitled =
      ledger.events.find(renamed.id + "/initial") ? *ledger.events.find(renamed.id + "/initial") : renamed;
  retitled.operationID = "C";
  // This writes to the map directly and keeps the key while the operation changes from "B" to "C".
  // The index must give the event up under "B" as well as find it under "C".
  ledger.events.set(retitled.id, retitled);
  EXPECT_TRUE(reversedTargets("B").empty());
  EXPECT_THAT(reversedTargets("C"), ElementsAre("thought:V Title"));
  ledger.events.remove(retitled.id);
  EXPECT_TRUE(reversedTargets("C").empty());

  // A ledger of its own (a restored library) is followed as well.
  ledger = newActivityLedger(Timestamp{0}, true);
  // The new ledger holds none of the earlier events of "A", so anything the index still remembered
  // of them would show up here.
  EXPECT_TRUE(reversedTargets("A").empty());
  appendActivity(ledger, event("A", ActivityTarget::workspace("W"), ActivityKind::created));
  EXPECT_THAT(reversedTargets("A"), ElementsAre("workspace:W Title"));
}

TEST(ActivityRecordingSwitch, PausesRevisionsAndEpochs) {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  // The pause begins at 10. The second switch-off at 15 must not move that beginning or add
  // another pause.
  setActivityRecording(ledger, false, Timestamp{10});
  const ActivityLedger off = ledger;
  setActivityRecording(ledger, false, Timestamp{15});
  EXPECT_EQ(ledger, off) << "switching off twice changes nothing";
  setActivityRecording(ledger, true, Timestamp{20});

  // Switching on closes the open pause, which leaves a single one from 10 to 20.
  EXPECT_THAT(ledger.policy.pauses, ElementsAre(ActivityPause{Timestamp{10}, Timestamp{20}}));
  // Each switch that changes something adds one to the revision: off and on make 2, and the
  // repeated off does not count.
  EXPECT_EQ(ledger.policy.revision, 2);
  EXPECT_TRUE(ledger.policy.enabled);
  // Switching back on starts a new epoch with a fresh identifier, so events from before and after
  // the pause can be told apart.
  EXPECT_TRUE(readsAsUuid(*ledger.policy.captureEpoch));
  EXPECT_NE(ledger.policy.captureEpoch, off.policy.captureEpoch);
  EXPECT_TRUE(ledger.policy.openOnlyEpochs->empty());

  appendActivity(ledger, event("OP", ActivityTarget::thought("T"), ActivityKind::edited));
  EXPECT_TRUE(ledger.events.begin()->first.endsWith("/" + *ledger.policy.captureEpoch));
}

TEST(ActivityRecordingSwitch, IncludeOpenedRetiresTheEpochForOpenedOnly) {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  setActivityIncludeOpened(ledger, false);
  EXPECT_FALSE(ledger.policy.includeOpened);
  EXPECT_EQ(ledger.policy.revision, 1);
  // The old epoch is closed for visits alone. Edits made under it are still accepted from other
  // devices, as the acceptance test below shows.
  EXPECT_THAT(*ledger.policy.openOnlyEpochs, UnorderedElementsAre("initial"));
  const ActivityLedger before = ledger;
  setActivityIncludeOpened(ledger, false);
  EXPECT_EQ(ledger, before);
  // A later recording switch retires the open-only epochs fully.
  setActivityRecording(ledger, false, Timestamp{5});
  EXPECT_TRUE(ledger.policy.openOnlyEpochs->empty());
  EXPECT_TRUE(ledger.policy.retiredEpochs->contains("initial"));
}

// A received event of the epoch that was current before a switch.
ActivityEvent received(const QString& device, std::int64_t sequence, ActivityKind kind,
                       const QString& epoch = "initial") {
  // A new operation id for each event keeps the ids distinct. With a shared one, two edits of the
  // same thought on the same day would have one id and the second would replace the first in the
  // map.
  ActivityEvent e = event(newIdentifier(), ActivityTarget::thought("T"), kind);
  e.deviceID = device;
  e.sequence = sequence;
  e.captureEpoch = epoch;
  return e;
}

TEST(ActivityAccepts, ReceivedEventsAgainstCurrentRetiredAndOpenOnlyEpochs) {
  // Before the switch this ledger holds device A's events up to number 7.
  ActivityLedger recording = newActivityLedger(Timestamp{0}, true);
  // The events go straight into the map because appending would number them itself, and here the
  // numbers 3 and 7 given by device A matter.
  for (std::int64_t sequence : {3, 7}) {
    ActivityEvent held = received("A", sequence, ActivityKind::edited);
    recording.events.set(held.id, held);
  }
  // The copies are taken before any switch, so all three ledgers hold the same events and differ
  // only in what was switched afterwards.
  ActivityLedger includeOpened = recording;
  const ActivityLedger unchanged = recording;
  setActivityRecording(recording, false, Timestamp{1});
  setActivityRecording(recording, true, Timestamp{2});
  setActivityIncludeOpened(includeOpened, false);
  // Retiring an epoch notes the highest number held from each device, here 7 out of 3 and 7. That
  // number is the limit for events of the epoch that arrive later.
  EXPECT_THAT(recording.policy.retiredEpochs->at("initial"),
              ::testing::Contains(std::pair<const QString, std::int64_t>("A", 7)));

  struct Case {
    const char* name;
    const ActivityLedger& ledger;
    ActivityEvent event;
    bool accepted;
  } cases[] = {
      {"current epoch", unchanged, received("Z", 99, ActivityKind::opened), true},
      {"retired, within A's number", recording, received("A", 5, ActivityKind::edited), true},
      {"retired, at A's number", recording, received("A", 7, ActivityKind::edited), true},
      {"retired, beyond A's number", recording, received("A", 8, ActivityKind::edited), false},
      {"retired, device with no events there", recording, received("B", 1, ActivityKind::edited), false},
      {"unknown epoch", recording, received("A", 1, ActivityKind::edited, "ELSEWHERE"), false},
      {"open-only retired, an edit", includeOpened, received("A", 99, ActivityKind::edited), true},
      {"open-only retired, a visit within", includeOpened, received("A", 4, ActivityKind::opened), true},
      {"open-only retired, a visit beyond", includeOpened, received("A", 8, ActivityKind::opened), false},
      {"new epoch after the switch", includeOpened,
       received("Z", 1, ActivityKind::opened, *includeOpened.policy.captureEpoch), true},
  };
  // In the retired epoch A's numbers 5 and 7 pass and 8 fails, while B has no limit noted and
  // fails even with 1. In the epoch closed for visits, an edit numbered 99 passes, and only visits
  // are held to the 7.
  for (const Case& c : cases) EXPECT_EQ(acceptsActivity(c.ledger, c.event), c.accepted) << c.name;

  ActivityEvent otherGeneration = received("Z", 1, ActivityKind::edited);
  otherGeneration.generation = "OLD";
  // The generation has to match too: the epoch here is the current one, and the event is still
  // refused.
  EXPECT_FALSE(acceptsActivity(unchanged, otherGeneration));
  ActivityEvent noSequence = received("A", 0, ActivityKind::edited);
  noSequence.sequence.reset();
  EXPECT_TRUE(acceptsActivity(recording, noSequence)) << "an absent sequence counts as 0";
}

TEST(ActivityClear, WhileRecordingIsOffLeavesOneOpenPause) {
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  appendActivity(ledger, event("OP", ActivityTarget::thought("T"), ActivityKind::edited));
  setActivityRecording(ledger, false, Timestamp{5});
  // The clear drops the pause that began at 5 and opens one at 9, since recording is still off and
  // the history now starts at 9.
  clearActivityLedger(ledger, Timestamp{9});

  EXPECT_TRUE(ledger.events.empty());
  EXPECT_THAT(ledger.policy.pauses, ElementsAre(ActivityPause{Timestamp{9}, std::nullopt}));
  EXPECT_TRUE(readsAsUuid(ledger.policy.generation));
  EXPECT_EQ(ledger.policy.cleared, Timestamp{9});
  EXPECT_EQ(ledger.policy.started, Timestamp{9});
  EXPECT_TRUE(ledger.policy.retiredEpochs->empty());
  EXPECT_TRUE(ledger.policy.openOnlyEpochs->empty());
  // The switch-off counts as one revision and the clear as another.
  EXPECT_EQ(ledger.policy.revision, 2);
  EXPECT_FALSE(ledger.policy.enabled);

  setActivityRecording(ledger, true, Timestamp{10});
  // The event must carry the generation made by the clear. With the default "initial" it would be
  // refused.
  appendActivity(ledger, event("OP2", ActivityTarget::thought("T"), ActivityKind::edited, Timestamp{11},
                               ledger.policy.generation));
  // The cleared event had number 1, and the clear did not set the counter back.
  EXPECT_EQ(ledger.events.begin()->second.sequence, 2) << "the sequence continues";
}

Timestamp local(const QTimeZone& zone, int y, int m, int d, int h, int min) {
  return Timestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), zone));
}

TEST(ActivityExpiry, KeepsOneCalendarYearAndOpenPauses) {
  const QTimeZone berlin("Europe/Berlin");
  const DayCalendar calendar(berlin);
  const Timestamp now = local(berlin, 2025, 3, 15, 10, 0);
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  // One minute separates the two events around the start of the kept year. 9:59 is dropped and
  // 10:00 is kept, so the start itself still belongs to the year.
  const Timestamp justBefore = local(berlin, 2024, 3, 15, 9, 59);
  const Timestamp atStart = local(berlin, 2024, 3, 15, 10, 0);
  appendActivity(ledger, event("A", ActivityTarget::thought("T"), ActivityKind::edited, justBefore));
  appendActivity(ledger, event("B", ActivityTarget::thought("T"), ActivityKind::edited, atStart));
  // The first pause ended in December 2023, before the kept year, and goes. The second began even
  // earlier but has no end, so it still applies and must stay.
  ledger.policy.pauses = {{local(berlin, 2023, 11, 1, 0, 0), local(berlin, 2023, 12, 1, 0, 0)},
                          {local(berlin, 2022, 5, 1, 0, 0), std::nullopt}};
  const auto sequence = ledger.sequence;
  const auto policy = ledger.policy;

  EXPECT_EQ(activityRetentionStart(now, calendar), atStart);
  expireActivity(ledger, now, calendar);
  ASSERT_EQ(ledger.events.size(), 1);
  EXPECT_EQ(ledger.events.begin()->second.operationID, "B");
  EXPECT_THAT(ledger.policy.pauses, ElementsAre(ActivityPause{local(berlin, 2022, 5, 1, 0, 0), std::nullopt}));
  // Expiry is upkeep and not a change of settings, so it touches neither the counter nor the
  // revision.
  EXPECT_EQ(ledger.sequence, sequence);
  EXPECT_EQ(ledger.policy.revision, policy.revision);
}

TEST(ActivityExpiry, RetentionStartOfALeapDay) {
  const DayCalendar calendar(QTimeZone::utc());
  // 29 February has no counterpart in 2027, so the start falls on the 28th at the same hour.
  EXPECT_EQ(activityRetentionStart(local(QTimeZone::utc(), 2028, 2, 29, 12, 0), calendar),
            local(QTimeZone::utc(), 2027, 2, 28, 12, 0));
}

TEST(ActivityExpiration, ScansOnlyWhenSomethingCanBeOldEnoughAndAgreesWithAFullExpiry) {
  const DayCalendar calendar(QTimeZone::utc());
  // The events lie on days 366 to 415 and the first check is on day 416. One year before that is
  // day 51, so nothing can be due yet.
  const double year = 366 * 86400.0;
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  for (int i = 0; i < 50; ++i)
    appendActivity(ledger, event(QString::number(i), ActivityTarget::thought("T"), ActivityKind::edited,
                                 Timestamp{year + i * 86400.0}));
  ActivityExpiration expiration;
  Timestamp now{year + 50 * 86400.0};
  ActivityLedger expected = ledger;
  expiration.expire(ledger, now, calendar);
  expireActivity(expected, now, calendar);
  EXPECT_EQ(ledger, expected);
  EXPECT_EQ(expiration.scans(), 0) << "nothing was a year old";

  // New events arrive, one of them old (received from another device).
  appendActivity(ledger, event("new", ActivityTarget::thought("T"), ActivityKind::edited, Timestamp{now.seconds}));
  // This event arrives last but is the oldest by far. The helper has to notice it among the new
  // ones, although its earlier check found nothing due.
  appendActivity(ledger, event("old", ActivityTarget::thought("T"), ActivityKind::edited, Timestamp{10}));
  now = now.adding(86400);
  expected = ledger;
  expiration.expire(ledger, now, calendar);
  expireActivity(expected, now, calendar);
  EXPECT_EQ(ledger, expected);
  EXPECT_EQ(expiration.scans(), 1);

  // Time moves past the oldest events: a scan, the same result.
  now = now.adding(320 * 86400.0);
  expected = ledger;
  expiration.expire(ledger, now, calendar);
  expireActivity(expected, now, calendar);
  EXPECT_EQ(ledger, expected);
  EXPECT_EQ(expiration.scans(), 2);
  // At the same moment nothing more can be due, so a repeated call must not scan again.
  expiration.expire(ledger, now, calendar);
  EXPECT_EQ(expiration.scans(), 2);
}

TEST(ActivityExpiration, OncePerCalendarDay) {
  const DayCalendar calendar(QTimeZone::utc());
  ActivityLedger ledger = newActivityLedger(Timestamp{0}, true);
  ActivityExpiration expiration;
  const Timestamp morning = local(QTimeZone::utc(), 2025, 3, 15, 8, 0);
  EXPECT_TRUE(expiration.expireOncePerDay(ledger, morning, calendar));
  // 15 hours after 8:00 is 23:00 of the same day, so the call is turned down. One hour later it is
  // exactly midnight, which counts as the next day: the calendar day decides, not 24 hours gone
  // by.
  EXPECT_FALSE(expiration.expireOncePerDay(ledger, morning.adding(3600 * 15), calendar));
  EXPECT_TRUE(expiration.expireOncePerDay(ledger, morning.adding(3600 * 16), calendar)) << "after midnight";
}

} // namespace

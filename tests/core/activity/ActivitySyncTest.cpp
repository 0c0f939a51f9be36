// The activity ledger through its replica: capture writes only what changed,
// project settles the policy from the reset records and takes the events
// the replica holds, and received values are checked.
#include "core/activity/ActivitySync.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/sync/SyncValueText.h"
#include "tests/support/SyncJoinStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using namespace velmora;
using velmora::testing::SyncJoinStore;

namespace {

// Fixed to UTC so that the events don't depend on the time zone of the machine running the tests.
const DayCalendar utcCalendar(QTimeZone::utc());

// Replicas made here share the server and account and differ in their peer name, like several
// devices of one account.
SyncReplica replicaOf(const char* peer) {
  return SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("account")},
                           QString::fromUtf8(peer));
}

// Takes the generation from the ledger as it is at the call, so an event made before a clear keeps
// the old generation.
ActivityEvent event(const ActivityLedger& ledger, const char* operation, double at = 1000) {
  return ActivityEvent::make(QString::fromUtf8(operation), ledger.policy.generation, QStringLiteral("device"),
                             ActivityTarget::thought(QStringLiteral("T1")), ActivityKind::edited, u"Notes",
                             Timestamp{at}, utcCalendar);
}

// The ledger is made with time 100, earlier than the default time 1000 of the events appended to
// it.
ActivityLedger ledgerWith(std::initializer_list<const char*> operations) {
  ActivityLedger ledger = newActivityLedger(Timestamp{100}, true);
  for (const char* operation : operations) appendActivity(ledger, event(ledger, operation));
  return ledger;
}

// The diff has a separate callback for each way a key can differ. All three feed one set, so the
// result holds each key whose register isn't the same in both replicas.
std::set<QString> writtenKeys(const SyncReplica& before, const SyncReplica& after) {
  std::set<QString> keys;
  SyncReplica::Registers::diff(
      before.records, after.records, [&](const QString& key, const SyncRegister&) { keys.insert(key); },
      [&](const QString& key, const SyncRegister&) { keys.insert(key); },
      [&](const QString& key, const SyncRegister&, const SyncRegister&) { keys.insert(key); });
  return keys;
}

// An event with id "E1" is stored under "activity:E1"; validation requires the key and the id
// inside the value to agree.
QString keyOf(const ActivityEvent& e) {
  return ActivitySync::eventKeyPrefix + e.id;
}

std::set<QString> eventIDs(const ActivityLedger& ledger) {
  std::set<QString> ids;
  for (const auto& [id, e] : ledger.events) ids.insert(id);
  return ids;
}

TEST(ActivitySyncCapture, WritesOnlyWhatChanged) {
  const ActivityLedger ledger = ledgerWith({"op1", "op2"});
  SyncReplica replica = replicaOf("peer");
  // Null means that no previous ledger is given. The loops below run with and without one, since
  // it must not change what gets written.
  ASSERT_TRUE(ActivitySync::capture(ledger, replica, nullptr));
  EXPECT_EQ(replica.records.size(), 3) << "the reset record and two events";
  EXPECT_TRUE(replica.preferredVersions.empty());

  // The same ledger again, with or without the previous one: nothing.
  for (const ActivityLedger* previous : {&ledger, static_cast<const ActivityLedger*>(nullptr)}) {
    const SyncReplica before = replica;
    ASSERT_TRUE(ActivitySync::capture(ledger, replica, previous));
    EXPECT_EQ(replica, before);
  }

  // Only the policy changed: only the reset key.
  ActivityLedger paused = ledger;
  // The policy travels inside the reset record, so switching recording off has to show up under
  // that key.
  setActivityRecording(paused, false, Timestamp{2000});
  SyncReplica afterPause = replica;
  ASSERT_TRUE(ActivitySync::capture(paused, afterPause, &ledger));
  EXPECT_EQ(writtenKeys(replica, afterPause), std::set<QString>{ActivitySync::resetKey});
  EXPECT_TRUE(afterPause.preferredVersions.empty());

  // An event that left the ledger is deleted, with or without the previous.
  ActivityLedger expired = ledger;
  // Copied, not referenced: the next line removes the element from the map, and its id is still
  // needed afterwards.
  const ActivityEvent gone = expired.events.begin()->second;
  expired.events.remove(gone.id);
  for (const ActivityLedger* previous : {&ledger, static_cast<const ActivityLedger*>(nullptr)}) {
    // Each round starts from a fresh copy, otherwise the second one would find the deletion
    // already written.
    SyncReplica captured = replica;
    ASSERT_TRUE(ActivitySync::capture(expired, captured, previous));
    EXPECT_EQ(writtenKeys(replica, captured), std::set<QString>{keyOf(gone)});
    // A deletion keeps the register and ends it with a version that has no value, so that other
    // devices can learn of it. The baseline, in contrast, drops the key.
    EXPECT_FALSE(captured.records.find(keyOf(gone))->versions.back().value);
    EXPECT_FALSE(captured.baseline.contains(keyOf(gone)));
  }

  // A new event: that key alone.
  ActivityLedger grown = ledger;
  appendActivity(grown, event(grown, "op3"));
  SyncReplica captured = replica;
  ASSERT_TRUE(ActivitySync::capture(grown, captured, &ledger));
  EXPECT_EQ(writtenKeys(replica, captured).size(), 1u);
}

// Two devices exchanging their ledgers the way the exchange does: capture,
// receive what the service holds, project, capture again.
class TwoDevices : public ::testing::Test {
protected:
  // The ledger is what the device records into; the replica holds the versions it exchanges with
  // the store.
  struct Device {
    ActivityLedger ledger;
    SyncReplica replica;
  };

  // One full sync round for a device. A failing ASSERT leaves this function but not the test that
  // called it, which then goes on with a half finished exchange.
  void exchange(Device& device) {
    // Local changes must be in the replica before anything is received, because the projected
    // ledger replaces the local one further down.
    ASSERT_TRUE(ActivitySync::capture(device.ledger, device.replica, nullptr));
    ASSERT_TRUE(store.upload(device.replica));
    ASSERT_TRUE(device.replica.receive(store.all(), &ActivitySync::validate));
    // Besides returning the merged ledger, project may write to the replica, for example a
    // deletion that settles a conflict.
    auto projected = ActivitySync::project(device.replica, device.ledger);
    ASSERT_TRUE(projected) << projected.error().description().toStdString();
    EXPECT_TRUE(device.replica.preferredVersions.empty());
    device.ledger = *projected;
    // Captures again because the projected ledger can differ from the replica, and uploads the
    // outcome so that the other device receives it too.
    ASSERT_TRUE(ActivitySync::capture(device.ledger, device.replica, nullptr));
    ASSERT_TRUE(store.upload(device.replica));
  }

  // Shared by both devices and their one connection: what one uploads, the other receives through
  // all().
  SyncJoinStore store;
  Device a{ledgerWith({"a1", "a2"}), replicaOf("a")};
  Device b{ledgerWith({}), replicaOf("b")};
};

TEST_F(TwoDevices, EventsTravelAndAClearEmptiesTheOtherDevice) {
  // Puts b in the generation of a before it records, so that its event counts for both ledgers.
  b.ledger.policy.generation = a.ledger.policy.generation;
  appendActivity(b.ledger, event(b.ledger, "b1"));
  // Three rounds are needed: a uploads a1 and a2, b receives them and uploads b1, and a must
  // exchange again to get b1. That makes the three events expected below.
  exchange(a);
  exchange(b);
  exchange(a);
  EXPECT_EQ(eventIDs(a.ledger), eventIDs(b.ledger));
  EXPECT_EQ(a.ledger.events.size(), 3);

  // A clears while B records one more event of the old generation.
  clearActivityLedger(a.ledger, Timestamp{5000});
  // The clear hasn't reached b yet, so event() still reads the old generation from its policy.
  appendActivity(b.ledger, event(b.ledger, "b2"));
  exchange(a);
  exchange(b);
  EXPECT_TRUE(b.ledger.events.empty()) << "the old generation's events are gone, the late one too";
  EXPECT_EQ(b.ledger.policy.generation, a.ledger.policy.generation);
  EXPECT_EQ(b.ledger.policy.cleared, Timestamp{5000});
  // A clear also moves the start of the recording to its own time.
  EXPECT_EQ(b.ledger.policy.started, Timestamp{5000});
  // The late event was uploaded by b before it received the clear, so a exchanges once more to
  // show that the event doesn't come back.
  exchange(a);
  EXPECT_TRUE(a.ledger.events.empty());

  // Recording goes on in the new generation on both.
  appendActivity(b.ledger, event(b.ledger, "b3"));
  exchange(b);
  exchange(a);
  // Only b3 remains, as it was recorded after b had taken over the new generation.
  EXPECT_EQ(a.ledger.events.size(), 1);
}

TEST(ActivitySyncProject, ADeletionWinsOverAConcurrentChange) {
  const ActivityLedger local = ledgerWith({"op1"});
  const ActivityEvent kept = local.events.begin()->second;
  SyncReplica replica = replicaOf("peer");
  ASSERT_TRUE(ActivitySync::capture(local, replica, nullptr));
  const QString key = keyOf(kept);
  // Another device deleted the event while this one changed it.
  SyncVersion deleted{QStringLiteral("other:1"), {{QStringLiteral("other"), 1}}, std::nullopt};
  // The deletion's clock counts only the peer "other", so it doesn't cover the version captured
  // here as "peer". Neither supersedes the other and the register keeps both.
  ASSERT_TRUE(replica.receive({{key, SyncRegister{{deleted}}}}, &ActivitySync::validate));
  ASSERT_EQ(replica.records.find(key)->versions.size(), 2u);

  const ActivityLedger projected = ActivitySync::project(replica, local).value();
  EXPECT_TRUE(projected.events.empty());
  // Project doesn't just hide the event: it replaces the conflict in the replica, leaving a single
  // version without a value.
  ASSERT_EQ(replica.records.find(key)->versions.size(), 1u) << "one resolving deletion supersedes both";
  EXPECT_FALSE(replica.records.find(key)->versions[0].value);
  EXPECT_FALSE(replica.baseline.contains(key));

  // Only deletions: nothing more is written.
  const SyncReplica settled = replica;
  // Called for its effect on the replica alone. The local ledger passed in still holds the event,
  // which must not bring it back.
  ActivitySync::project(replica, local).value();
  EXPECT_EQ(replica.records, settled.records);
  // An unchanged counter shows that no new version was made, so repeated projections don't cause
  // endless uploads.
  EXPECT_EQ(replica.counter, settled.counter);
}

TEST(ActivitySyncProject, WithoutAResetRecordTheLocalPolicyStays) {
  ActivityLedger local = ledgerWith({});
  // A recognisable value, to see below whether the local sequence survives the projection.
  local.sequence = 4;
  SyncReplica replica = replicaOf("peer");
  const ActivityLedger other = ledgerWith({"x"});
  const ActivityEvent e = other.events.begin()->second;
  // Placed straight into the records, without capture or receive, so that the replica holds an
  // event but no reset record.
  replica.records.set(keyOf(e),
                      SyncRegister{{SyncVersion{
                          QStringLiteral("o:1"), {{QStringLiteral("o"), 1}}, SyncProjection::encode(e).value()}}});
  const ActivityLedger projected = ActivitySync::project(replica, local).value();
  EXPECT_EQ(projected.policy, local.policy);
  EXPECT_EQ(eventIDs(projected), std::set<QString>{e.id});
  // The larger number counts: an event numbered 6 would raise the sequence to 6, while one with a
  // lower number or none leaves it at 4.
  EXPECT_EQ(projected.sequence, std::max<std::int64_t>(4, e.sequence.value_or(0)));
  EXPECT_EQ(replica.baseline.value(keyOf(e)), SyncProjection::encode(e).value());
  // The baseline gets an entry for the local policy although no register holds one, so it
  // describes the whole projected ledger.
  EXPECT_EQ(replica.baseline.value(ActivitySync::resetKey),
            SyncProjection::encode(ActivitySync::Reset::of(local.policy)).value());
}

TEST(ActivitySyncProject, AWinnerWithoutPolicyGivesOnlyItsGenerationAndClear) {
  ActivityLedger local = ledgerWith({});
  // Differs from the revision 0 of a fresh policy, so the check below can tell the kept local
  // policy from a new one.
  local.policy.revision = 9;
  SyncReplica replica = replicaOf("peer");
  // Has a generation and a clear time but no policy.
  const ActivitySync::Reset bare{QStringLiteral("zzz"), Timestamp{50}, std::nullopt};
  replica.records.set(ActivitySync::resetKey,
                      SyncRegister{{SyncVersion{
                          QStringLiteral("o:1"), {{QStringLiteral("o"), 1}}, SyncProjection::encode(bare).value()}}});
  const ActivityLedger projected = ActivitySync::project(replica, local).value();
  EXPECT_EQ(projected.policy.revision, 9);
  EXPECT_EQ(projected.policy.generation, QStringLiteral("zzz"));
  EXPECT_EQ(projected.policy.cleared, Timestamp{50});
  // The start isn't part of the bare record; it follows from the clear time.
  EXPECT_EQ(projected.policy.started, Timestamp{50});
}

TEST(ActivitySyncReset, Winners) {
  using ActivitySync::Reset;
  // The defaults come from a fresh policy, so two policies made here differ just in the arguments
  // given.
  const auto policy = [](std::int64_t revision, bool enabled, bool includeOpened, std::optional<QString> epoch = {}) {
    ActivityPolicy p = ActivityPolicy::fresh(Timestamp{0}, enabled);
    p.revision = revision;
    p.includeOpened = includeOpened;
    p.captureEpoch = std::move(epoch);
    return p;
  };
  const auto reset = [](const char* generation, std::optional<double> cleared, std::optional<ActivityPolicy> p) {
    return Reset{QString::fromUtf8(generation), cleared ? std::optional(Timestamp{*cleared}) : std::nullopt,
                 std::move(p)};
  };
  struct Case {
    const char* name;
    std::vector<Reset> records;
    // Index into records of the entry that must win.
    std::size_t winner;
  };
  // The rules are tried in this order, and a later one matters only on a tie: a clear, the
  // generation, the revision, recording off, opened left out, the epoch, and at last the position.
  // Among two clears the generation decides, not the time: "c" cleared at 1 beats "a" cleared at
  // 5. A missing epoch is compared as "initial", which sorts after "e2" and therefore wins. At
  // revision 0 the policy isn't weighed, so even the epoch "zz" loses to a later record without
  // policy.
  const Case cases[] = {
      {"a clear wins whatever else",
       {reset("b", 1, policy(3, true, true)), reset("z", {}, policy(9, false, false))},
       0},
      {"greater generation", {reset("b", {}, policy(0, true, true)), reset("a", {}, policy(5, true, true))}, 0},
      {"greater generation among clears",
       {reset("a", 5, policy(1, true, true)), reset("c", 1, policy(1, true, true))},
       1},
      {"higher revision", {reset("g", {}, policy(4, true, true)), reset("g", {}, policy(3, true, true))}, 0},
      {"recording off", {reset("g", {}, policy(3, false, true)), reset("g", {}, policy(3, true, true))}, 0},
      {"opened left out", {reset("g", {}, policy(3, true, true)), reset("g", {}, policy(3, true, false))}, 1},
      {"greater epoch",
       {reset("g", {}, policy(3, true, true, QStringLiteral("zz"))), reset("g", {}, policy(3, true, true))},
       0},
      {"no epoch counts as initial",
       {reset("g", {}, policy(3, true, true)), reset("g", {}, policy(3, true, true, QStringLiteral("e2")))},
       0},
      {"revision 0 and no policy keep the register's order",
       {reset("g", {}, std::nullopt), reset("g", {}, policy(0, true, true, QStringLiteral("zz")))},
       1},
      {"... either way round",
       {reset("g", {}, policy(0, true, true, QStringLiteral("zz"))), reset("g", {}, std::nullopt)},
       1},
      {"equal records: the last", {reset("g", {}, policy(1, true, true)), reset("g", {}, policy(1, true, true))}, 1},
  };
  // Compares addresses, since the last row has equal records that only their position tells apart.
  // So winningReset must return a reference into the list it is given, not to a copy.
  for (const Case& c : cases) EXPECT_EQ(&ActivitySync::winningReset(c.records), &c.records[c.winner]) << c.name;
}

TEST(ActivitySyncValidation, Table) {
  ActivityLedger ledger = ledgerWith({});
  ActivityEvent e = event(ledger, "op");
  // Replaces the id that make() built, so that the keys in the table can be written out.
  e.id = QStringLiteral("E1");
  const QString key = QStringLiteral("activity:E1");
  // 320 clusters of two UTF-16 units each ("e" and a combining accent).
  const QString accented = QString(QStringLiteral("e\u0301")).repeated(320);
  // Encodes a changed copy of the valid event, so a row differs from an accepted value in one
  // field alone.
  const auto with = [&](auto change) {
    ActivityEvent changed = e;
    change(changed);
    return SyncProjection::encode(changed).value();
  };
  // Repeats one id, which also shows that duplicate members are accepted: the limit is on their
  // number.
  const auto members = [](std::size_t count) { return std::vector<QString>(count, QStringLiteral("T")); };
  // What a value may come to: taken, refused naming its key, or failed with
  // the reader's own error.
  enum Outcome { ok, refused, unreadable };
  struct Case {
    const char* name;
    QString key;
    QString value;
    Outcome outcome;
  };
  // The accented title has 640 UTF-16 units but 320 characters, so the limit must count
  // characters. An event passes under the reset key because it has a "generation" and other keys
  // are ignored. In the last row the previous title has no limit of its own, but its 2,000,000
  // letters and the JSON around them exceed the limit for the whole value.
  const Case cases[] = {
      {"an event under its own id", key, SyncProjection::encode(e).value(), ok},
      {"another id", QStringLiteral("activity:E2"), SyncProjection::encode(e).value(), refused},
      {"a library key", QStringLiteral("block:E1"), SyncProjection::encode(e).value(), refused},
      {"title of 320 characters", key, with([&](ActivityEvent& x) { x.title = accented; }), ok},
      {"title of 321", key, with([&](ActivityEvent& x) { x.title = accented + u'x'; }), refused},
      {"task title of 321", key, with([&](ActivityEvent& x) { x.taskTitle = accented + u'x'; }), refused},
      {"workspace title of 321", key, with([&](ActivityEvent& x) { x.workspaceTitle = accented + u'x'; }), refused},
      {"previous title is not judged", key, with([&](ActivityEvent& x) { x.previousTitle = accented + accented; }), ok},
      {"10,000 members", key, with([&](ActivityEvent& x) { x.members = members(10000); }), ok},
      {"10,001 members", key, with([&](ActivityEvent& x) { x.members = members(10001); }), refused},
      {"an unreadable event", key, QStringLiteral(R"({"id":"E1"})"), unreadable},
      {"not JSON at all", key, QStringLiteral("{"), unreadable},
      {"a reset record", ActivitySync::resetKey, SyncProjection::encode(ActivitySync::Reset::of(ledger.policy)).value(),
       ok},
      {"any object with a generation", ActivitySync::resetKey, SyncProjection::encode(e).value(), ok},
      {"a reset without generation", ActivitySync::resetKey, QStringLiteral(R"({"cleared":5})"), unreadable},
      {"another reset key is read as an event", QStringLiteral("activity-reset:other"),
       SyncProjection::encode(ActivitySync::Reset::of(ledger.policy)).value(), unreadable},
      {"over 2,000,000 bytes", key, with([&](ActivityEvent& x) { x.previousTitle = QString(2'000'000, u'x'); }),
       refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = ActivitySync::validate(c.key, c.value);
    EXPECT_EQ(checked.has_value(), c.outcome == ok);
    if (checked) continue;
    // Values that can be read but break a rule give an error naming the key; unreadable ones pass
    // on the error of their decoder.
    if (c.outcome == refused) {
      EXPECT_EQ(checked.error(), SyncError(SyncDataError::invalidRecord(c.key)));
    } else if (c.key == ActivitySync::resetKey) {
      // Decoding the same text here yields the expected error without spelling out its message,
      // and also shows which reader validate chose for the key.
      EXPECT_EQ(checked.error(), SyncError(decodeJson<ActivitySync::Reset>(c.value.toUtf8()).error()));
    } else {
      // Any key other than the exact reset key ends up here, including "activity-reset:other".
      EXPECT_EQ(checked.error(), SyncError(decodeJson<ActivityEvent>(c.value.toUtf8()).error()));
    }
  }

  // A received batch with one refused value is refused whole.
  SyncReplica replica = replicaOf("peer");
  const SyncReplica before = replica;
  const SyncVersion good{QStringLiteral("o:1"), {{QStringLiteral("o"), 1}}, SyncProjection::encode(e).value()};
  SyncVersion bad = good;
  // The value is the same valid event with a version id and clock of its own. It is refused solely
  // because it is sent under "activity:E2" while its id is "E1".
  bad.id = QStringLiteral("o:2");
  bad.clock = {{QStringLiteral("o"), 2}};
  const auto whole = replica.receive(
      {{key, SyncRegister{{good}}}, {QStringLiteral("activity:E2"), SyncRegister{{bad}}}}, &ActivitySync::validate);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error(), SyncError(SyncDataError::invalidRecord(QStringLiteral("activity:E2"))));
  // The good value isn't kept either: validation has to be finished before receive changes
  // anything in the replica.
  EXPECT_EQ(replica, before);
}

} // namespace

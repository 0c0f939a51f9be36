// The capture before saving (its place behind the daily expiry is in
// tests/Velmora/shell/SaveCaptureExpiryTest.cpp).
#include "SyncTestSupport.h"

#include "Velmora/sync/SyncCaptureCache.h"

#include "core/activity/ActivitySync.h"
#include "core/sync/SyncValueText.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// A fixed UTC calendar keeps the events the same whatever time zone the machine running the tests
// is in.
const DayCalendar utc(QTimeZone::utc());

// Builds an edit of thought T1 stamped with the ledger's current policy generation, so the tests
// vary just the operation and the time.
ActivityEvent eventAt(const ActivityLedger& ledger, const char* operation, Timestamp at) {
  return ActivityEvent::make(QString::fromUtf8(operation), ledger.policy.generation, QStringLiteral("device"),
                             ActivityTarget::thought(QStringLiteral("T1")), ActivityKind::edited, u"Notes", at, utc);
}

// A missing key, a register without versions and a last version without a value all come back as
// nullopt, so a caller cannot tell these three apart.
std::optional<QString> valueOf(const SyncReplica& replica, const QString& key) {
  const SyncRegister* r = replica.records.find(key);
  if (!r || r->versions.empty()) return std::nullopt;
  return r->versions.back().value;
}

TEST(SyncCaptureCache, WithoutALibraryReplicaNothingIsCaptured) {
  SyncCaptureCache cache;
  Archive archive;
  archive.collection = smallLibrary();
  archive.activity = newActivityLedger(Timestamp{0}, true);
  // The activity replica is there but archive.sync stays unset. The comparison below covers the
  // whole archive, so it also shows that this replica passes through unchanged.
  archive.activitySync = SyncReplica::make(testBinding(), QStringLiteral("peer"));
  const auto prepared = cache.prepare(archive);
  ASSERT_TRUE(prepared);
  EXPECT_EQ(*prepared, archive);
  EXPECT_FALSE(cache.holdsLibrary());

  // A replica, then none again: the cache forgets what it saw.
  ASSERT_TRUE(cache.prepare(syncedArchive(smallLibrary())));
  // The same cache has to be filled first, otherwise the two negative checks after the next call
  // would also pass for a cache that forgets nothing.
  EXPECT_TRUE(cache.holdsLibrary());
  ASSERT_TRUE(cache.prepare(archive));
  EXPECT_FALSE(cache.holdsLibrary());
  EXPECT_FALSE(cache.holdsLedger());
}

// Runs three preparations through one cache: an unchanged library, one edited block, and then the
// cache's own output again.
TEST(SyncCaptureCache, CapturesTheEditAndOnlyTheEdit) {
  SyncCaptureCache cache;
  const Archive synced = syncedArchive(smallLibrary());
  const Archive first = cache.prepare(synced).value();
  EXPECT_EQ(first.sync, synced.sync) << "nothing changed";
  EXPECT_FALSE(first.activitySync) << "no ledger: no activity replica";

  // The edit starts from the prepared archive, so the text of B1 is the one difference from what
  // the cache handled last.
  Archive edited = first;
  edited.collection = withBlockText(first.collection, QStringLiteral("B1"), QStringLiteral("Changed"));
  const Archive second = cache.prepare(edited).value();
  // The whole set is compared, so a capture that also marked an untouched block as pending would
  // fail here.
  EXPECT_EQ(second.sync->pending, (SyncKeySet{QStringLiteral("block:B1")}));
  EXPECT_EQ(second.collection, edited.collection) << "the library itself is left alone";

  // Preparing its own result must change nothing: a second version of B1 with the same contents
  // would make the replicas differ.
  const Archive third = cache.prepare(second).value();
  EXPECT_EQ(third.sync, second.sync);
}

TEST(SyncCaptureCache, ALedgerGetsAReplicaBoundLikeTheLibrarys) {
  SyncCaptureCache cache;
  // The library has a replica but the ledger has none yet, so prepare has to make one and take the
  // binding and peer id from the library's.
  Archive archive = syncedArchive(smallLibrary());
  archive.activity = newActivityLedger(Timestamp{0}, true);
  appendActivity(*archive.activity, eventAt(*archive.activity, "op", Timestamp{10}));

  const Archive prepared = cache.prepare(archive).value();
  ASSERT_TRUE(prepared.activitySync);
  EXPECT_EQ(prepared.activitySync->binding, archive.sync->binding);
  EXPECT_EQ(prepared.activitySync->peerID, archive.sync->peerID);
  EXPECT_EQ(prepared.activitySync->pending.size(), 2) << "the reset record and the event";
  EXPECT_TRUE(cache.holdsLedger());

  // Another event: that one alone.
  Archive next = prepared;
  appendActivity(*next.activity, eventAt(*next.activity, "op2", Timestamp{20}));
  const Archive again = cache.prepare(next).value();
  // Nothing was delivered in between, so the two earlier keys are still pending and the new event
  // makes three.
  EXPECT_EQ(again.activitySync->pending.size(), 3);
}

TEST(SyncCaptureCache, AnActivityReplicaBoundElsewhereFails) {
  SyncCaptureCache cache;
  Archive archive = syncedArchive(smallLibrary());
  archive.activity = newActivityLedger(Timestamp{0}, true);
  // Server and peer id match the library's replica and the account alone differs, so the refusal
  // can come from nothing but the binding.
  archive.activitySync =
      SyncReplica::make({archive.sync->binding.server, QStringLiteral("another account")}, archive.sync->peerID);
  const auto prepared = cache.prepare(archive);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().message,
            QStringLiteral("A sync record could not be read (activity-binding). Your local writing was kept."));
}

// A library file or backup from another installation brings an activity
// replica written under another peer id: its version ids would be reused
// with other contents, which receivers refuse for good.
TEST(SyncCaptureCache, AnActivityReplicaOfAnotherPeerIsStartedAfresh) {
  SyncCaptureCache cache;
  Archive archive = syncedArchive(smallLibrary());
  archive.activity = newActivityLedger(Timestamp{0}, true);
  appendActivity(*archive.activity, eventAt(*archive.activity, "op", Timestamp{10}));

  // The binding matches this time and the peer id differs. That case is repaired by starting over,
  // while a different binding makes prepare fail.
  SyncReplica foreign = SyncReplica::make(archive.sync->binding, QStringLiteral("elsewhere"));
  // Gives the foreign replica records of its own, written as "elsewhere", so there is something
  // that must not survive the fresh start.
  ASSERT_TRUE(ActivitySync::capture(newActivityLedger(Timestamp{0}, false), foreign, nullptr));
  // It had seen this peer write up to 30.
  const SyncVersion seen{QStringLiteral("peer:30"), {{QStringLiteral("peer"), 30}}, std::nullopt};
  // The received clock entry carries the counter 30 for "peer" into the foreign replica. It is the
  // one trace there of how far this peer had already counted.
  ASSERT_TRUE(foreign.receive({{QStringLiteral("activity:gone"), SyncRegister{{seen}}}}, &ActivitySync::validate));
  archive.activitySync = foreign;

  const Archive prepared = cache.prepare(archive).value();
  const SyncReplica& replica = *prepared.activitySync;
  EXPECT_EQ(replica.peerID, QStringLiteral("peer"));
  EXPECT_EQ(replica.binding, archive.sync->binding);
  // The ledger knows nothing of this key, so it could be here only if records had been carried
  // over from the foreign replica.
  EXPECT_FALSE(replica.records.contains(QStringLiteral("activity:gone")));
  EXPECT_EQ(replica.records.size(), 2) << "captured whole: the reset record and the event";
  replica.records.forEach([](const QString& key, const SyncRegister& r) {
    for (const SyncVersion& v : r.versions) {
      EXPECT_TRUE(v.id.startsWith(u"peer:")) << key.toStdString();
      // The counter has to go on from the highest one seen: after 30 the first usable value is 31.
      // Starting again at 1 would in time produce a second "peer:30" with other contents.
      EXPECT_GT(v.clock.at(QStringLiteral("peer")), 30) << "no counter it saw used is used again";
    }
  });
}

// The sync engine received rows and rebuilt the library; the user then
// changed a block back to what it was before: the capture finds it.
TEST(SyncCaptureCache, AfterARebuildNothingIsLost) {
  SyncCaptureCache cache;
  const Archive first = cache.prepare(syncedArchive(smallLibrary())).value();

  Archive received = first;
  SyncReplica& replica = *received.sync;
  // Starting from a copy of the local version keeps its clock entries. With other = 1 added, the
  // remote version follows the local one and replaces it, instead of standing beside it as a
  // concurrent edit.
  SyncVersion remote = replica.records.find(QStringLiteral("block:B2"))->versions.back();
  remote.id = QStringLiteral("other:1");
  remote.clock[QStringLiteral("other")] = 1;
  remote.value =
      SyncProjection::encode(Block::make(QStringLiteral("B2"), BlockKind::paragraph, QStringLiteral("Remote"))).value();
  ASSERT_TRUE(replica.receive({{QStringLiteral("block:B2"), SyncRegister{{remote}}}}));
  // Rebuilds the library from the registers, as happens after receiving. The cache is not told of
  // this and still knows the state from the first prepare.
  received.collection = replica.project(first.collection).value();
  ASSERT_EQ(received.collection.blocks.find(QStringLiteral("B2"))->text, QStringLiteral("Remote"));

  // B2 goes from "Text" to "Remote" and back to "Text". The block then equals the one the cache
  // saw last, so comparing with that alone would find no edit and the register would keep
  // "Remote".
  Archive reverted = received;
  reverted.collection = withBlockText(received.collection, QStringLiteral("B2"), QStringLiteral("Text"));
  ASSERT_EQ(*reverted.collection.blocks.find(QStringLiteral("B2")),
            *first.collection.blocks.find(QStringLiteral("B2")));
  const Archive prepared = cache.prepare(reverted).value();
  // The register must hold the user's text again, or the next projection would bring "Remote" back
  // into the library.
  EXPECT_EQ(valueOf(*prepared.sync, QStringLiteral("block:B2")),
            SyncProjection::encode(*first.collection.blocks.find(QStringLiteral("B2"))).value());
  // The rebuild must not make the other blocks look edited: the reverted block is the one key to
  // deliver.
  EXPECT_EQ(prepared.sync->pending, (SyncKeySet{QStringLiteral("block:B2")}));
}

} // namespace
} // namespace velmora::testing

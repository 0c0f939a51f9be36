// The replica's operations: writing, receiving all or nothing, capturing a
// library, what it shows and what it lists for review.
#include "core/sync/SyncReplica.h"
#include "core/model/Collection.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::synctest;
using ::testing::ElementsAre;

namespace {

SyncReplica newReplica(const char* peer = "peer") {
  return SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("account")},
                           QString::fromUtf8(peer));
}

// The encoded text is what a register stores, so tests can compare it directly with what a replica
// returns. The id given here has to match the key it is stored under, or a receive refuses it.
QString blockValue(const char* id, const char* text) {
  return SyncProjection::encode(paragraph(id, text)).value();
}

SyncVersion versionOf(const char* id, SyncClock clock, std::optional<QString> value) {
  return SyncVersion{QString::fromUtf8(id), std::move(clock), std::move(value)};
}

// The ids come in the order the register holds them, so tests check order as well as content. A
// key without a register gives an empty list.
std::vector<QString> versionIDs(const SyncReplica& replica, const QString& key) {
  std::vector<QString> ids;
  if (const SyncRegister* r = replica.records.find(key))
    for (const SyncVersion& v : r->versions) ids.push_back(v.id);
  return ids;
}

// The keys of the versions written in one call, in the order they were
// written (their counters).
std::vector<QString> writtenSince(const SyncReplica& before, const SyncReplica& after) {
  // Finds the versions still held that this peer made after the earlier state. A write that a
  // later one has superseded is no longer in the records and does not appear.
  std::vector<std::pair<std::int64_t, QString>> written;
  after.records.forEach([&](const QString& key, const SyncRegister& r) {
    for (const SyncVersion& v : r.versions) {
      // The id is checked as well as the counter, because another peer's version can carry this
      // peer's counter in its clock. With an earlier counter of 7, peer:8 counts and peer:7 does
      // not, nor does other:1 with a clock of {other:1, peer:8}.
      const auto at = v.clock.find(after.peerID);
      if (at != v.clock.end() && at->second > before.counter && v.id.startsWith(after.peerID + u':'))
        written.emplace_back(at->second, key);
    }
  });
  // The records are visited by key, not by time of writing. Pairs compare by counter first, so
  // sorting brings back the order of the writes.
  std::sort(written.begin(), written.end());
  std::vector<QString> keys;
  for (auto& [counter, key] : written) keys.push_back(key);
  return keys;
}

// A new replica starts at counter 0, and a write raises the counter before using it, so the first
// version is peer:1 with the clock {peer:1}. The same call marks the key pending, chooses the new
// version for display and stores its value as the baseline.
TEST(SyncReplica, AFirstWriteIsPeerOneAndIsPendingChosenAndRemembered) {
  SyncReplica replica = newReplica();
  const QString key = QStringLiteral("block:B1");
  ASSERT_TRUE(replica.write(key, blockValue("B1", "hello"), false));

  EXPECT_EQ(replica.counter, 1);
  const SyncRegister& r = *replica.records.find(key);
  ASSERT_EQ(r.versions.size(), 1u);
  EXPECT_EQ(r.versions[0].id, QStringLiteral("peer:1"));
  EXPECT_EQ(r.versions[0].clock, (SyncClock{{QStringLiteral("peer"), 1}}));
  EXPECT_TRUE(replica.pending.contains(key));
  EXPECT_EQ(replica.preferredVersions.value(key), QStringLiteral("peer:1"));
  EXPECT_EQ(replica.baseline.value(key), blockValue("B1", "hello"));

  // A deletion supersedes it and leaves the baseline.
  ASSERT_TRUE(replica.write(key, std::nullopt, false));
  // Deleting does not remove the register. It leaves one version without a value, which can then
  // supersede the old text on other replicas too.
  ASSERT_EQ(replica.records.find(key)->versions.size(), 1u);
  EXPECT_EQ(replica.records.find(key)->versions[0].id, QStringLiteral("peer:2"));
  EXPECT_FALSE(replica.records.find(key)->versions[0].value);
  EXPECT_FALSE(replica.baseline.contains(key));
}

TEST(SyncReplica, ReceivingIsAllOrNothing) {
  SyncReplica replica = newReplica();
  const SyncReplica before = replica;
  // An empty batch is a success that changes nothing.
  ASSERT_TRUE(replica.receive({}));
  EXPECT_EQ(replica, before);

  const SyncRegister good{{versionOf("other:1", {{QStringLiteral("other"), 1}}, blockValue("B1", "x"))}};
  // This version carries the receiving peer's own counter, far above its current 0. It is always
  // paired with a broken record, so a receive that raised the counter before the whole batch had
  // been checked would differ from the earlier state.
  const SyncRegister ownHigh{{versionOf("peer:40", {{QStringLiteral("peer"), 40}}, blockValue("B2", "y"))}};
  // The value names B9 but is delivered under block:B3. The version itself is well formed, so only
  // the check of value against key can refuse it.
  const SyncRegister badValue{{versionOf("other:2", {{QStringLiteral("other"), 2}}, blockValue("B9", "wrong id"))}};
  const SyncRegister badVersion{{versionOf("", {{QStringLiteral("other"), 3}}, blockValue("B3", "z"))}};

  struct Case {
    const char* name;
    SyncRegisterBatch batch;
    SyncDataError error;
  };
  const Case cases[] = {
      {"invalid key",
       {{QStringLiteral("block:B1"), good}, {QStringLiteral("note:x"), good}},
       SyncDataError::invalidRecord(QStringLiteral("note:x"))},
      {"invalid value",
       {{QStringLiteral("block:B2"), ownHigh}, {QStringLiteral("block:B3"), badValue}},
       SyncDataError::invalidRecord(QStringLiteral("block:B3"))},
      {"invalid version",
       {{QStringLiteral("block:B2"), ownHigh}, {QStringLiteral("block:B3"), badVersion}},
       SyncDataError::invalidVersion()},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so a change left behind by one cannot hide in the next.
    SyncReplica tried = before;
    const auto received = tried.receive(c.batch);
    ASSERT_FALSE(received) << c.name;
    EXPECT_EQ(received.error(), c.error) << c.name;
    EXPECT_EQ(tried, before) << c.name << ": the replica, counter included, is unchanged";
  }

  // A version held already that clashes with a received one refuses too.
  ASSERT_TRUE(replica.write(QStringLiteral("block:B1"), blockValue("B1", "mine"), false));
  const SyncReplica written = replica;
  // Same id and clock as the version written just above, but other text. Neither can be called
  // newer, so the receive has to refuse, and the local text stays.
  const SyncRegister clash{{versionOf("peer:1", {{QStringLiteral("peer"), 1}}, blockValue("B1", "other text"))}};
  EXPECT_EQ(replica.receive({{QStringLiteral("block:B1"), clash}}).error(), SyncDataError::inconsistentVersion());
  EXPECT_EQ(replica, written);
}

TEST(SyncReplica, ReceivedOwnCounterIsNeverReused) {
  SyncReplica replica = newReplica();
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(replica.write(QStringLiteral("trash:B1"), QString::number(i), false));
  ASSERT_EQ(replica.counter, 12);
  const SyncRegister ownHigh{{versionOf("peer:40", {{QStringLiteral("peer"), 40}}, blockValue("B2", "y"))}};
  ASSERT_TRUE(replica.receive({{QStringLiteral("block:B2"), ownHigh}}));
  // The counter jumps from 12 to the 40 seen in the received version, so the next write is
  // peer:41. Had it stayed at 12, the twenty-eighth write from here would create peer:40 again
  // with other content, and a join refuses that as inconsistent.
  EXPECT_EQ(replica.counter, 40);
  EXPECT_FALSE(replica.pending.contains(QStringLiteral("block:B2"))) << "received keys are not pending";
  EXPECT_FALSE(replica.baseline.contains(QStringLiteral("block:B2")));

  ASSERT_TRUE(replica.write(QStringLiteral("block:B9"), blockValue("B9", "z"), false));
  EXPECT_THAT(versionIDs(replica, QStringLiteral("block:B9")), ElementsAre(QStringLiteral("peer:41")));
}

// After SetUp the register holds peer:1 with "mine" and zed:1 with "theirs", and neither clock
// covers the other. Because zed:1 sorts last, the rule of taking the last version with a value
// gives "theirs", while the choice made by the local write gives "mine". The tests need these two
// answers to differ.
class BlockConflict : public ::testing::Test {
protected:
  // Two concurrent versions of a key; this device shows its own.
  void SetUp() override {
    replica = newReplica();
    ASSERT_TRUE(replica.write(key, value("mine"), false));
    // From a peer whose versions sort after this one's.
    const SyncRegister theirs{{versionOf("zed:1", {{QStringLiteral("zed"), 1}}, value("theirs"))}};
    ASSERT_TRUE(replica.receive({{key, theirs}}));
  }
  static QString value(const char* text) { return blockValue("B1", text); }

  QString key = QStringLiteral("block:B1");
  SyncReplica replica;
};

TEST_F(BlockConflict, AnOrdinaryWriteKeepsItAResolvingWriteSettlesIt) {
  EXPECT_THAT(replica.conflicts(), ElementsAre(key));

  ASSERT_TRUE(replica.write(key, value("edited"), false));
  // The new version replaces peer:1, the one chosen here, and its clock does not cover zed:1,
  // which therefore stays.
  EXPECT_THAT(versionIDs(replica, key), ElementsAre(QStringLiteral("peer:2"), QStringLiteral("zed:1")));
  EXPECT_THAT(replica.conflicts(), ElementsAre(key)) << "only the version shown here is superseded";

  ASSERT_TRUE(replica.write(key, value("settled"), true));
  // A resolving write has to cover every version held, zed:1 included, so that it stands alone
  // here and on any replica that joins it.
  EXPECT_THAT(versionIDs(replica, key), ElementsAre(QStringLiteral("peer:3")));
  EXPECT_TRUE(replica.conflicts().empty());
}

TEST_F(BlockConflict, OtherKeysAreNeverOfferedAndAnyWriteSupersedesAll) {
  const SyncRegister concurrentTask{
      {versionOf("other:5", {{QStringLiteral("other"), 5}}, QStringLiteral(R"({"checked":true,"id":"B1"})"))}};
  // This write and the received version have not seen each other and disagree on checked, so the
  // register holds two versions with different values.
  ASSERT_TRUE(replica.write(QStringLiteral("task:B1"), QStringLiteral(R"({"checked":false,"id":"B1"})"), false));
  ASSERT_TRUE(replica.receive({{QStringLiteral("task:B1"), concurrentTask}}));
  EXPECT_THAT(replica.conflicts(), ElementsAre(key)) << "the task key's conflict is not listed";

  // The flag is false, as in an ordinary write, yet both versions go. Only on a block key does an
  // ordinary write leave the other versions standing.
  ASSERT_TRUE(replica.write(QStringLiteral("task:B1"), QStringLiteral(R"({"checked":false,"id":"B1"})"), false));
  EXPECT_EQ(replica.records.find(QStringLiteral("task:B1"))->versions.size(), 1u);
}

TEST_F(BlockConflict, VisibleValuesHonourTheChoiceOnBlockKeysOnly) {
  EXPECT_EQ(replica.values().value(key), value("theirs")) << "values ignore the choice: last version with a value";
  EXPECT_EQ(replica.visibleValues().value(key), value("mine"));

  // The version chosen here deletes the block: hidden, while values still
  // show the other text.
  ASSERT_TRUE(replica.write(key, std::nullopt, false));
  // The chosen version is now peer:2, a deletion, and a chosen deletion is not skipped in favour
  // of other text. The register still holds zed:1, which is where values() finds "theirs".
  EXPECT_FALSE(replica.visibleValues().contains(key));
  EXPECT_EQ(replica.values().value(key), value("theirs"));

  // A chosen id no longer held falls back to the last version with a value.
  replica.preferredVersions.set(key, QStringLiteral("gone:1"));
  EXPECT_EQ(replica.visibleValues().value(key), value("theirs"));
}

TEST(SyncReplica, ConflictsAreListedInKeyOrder) {
  SyncReplica replica = newReplica();
  // The ids are written in an order that is not the sorted one, so a list in order of writing
  // would fail. Keys compare as text, which puts B10 before B9.
  for (const char* id : {"B10", "B9", "A"}) {
    const QString key = QStringLiteral("block:") + QString::fromUtf8(id);
    ASSERT_TRUE(replica.write(key, blockValue(id, "mine"), false));
    // Each key gets a foreign peer of its own, so every foreign version can use counter 1 without
    // two keys sharing a clock. The temporary string behind c_str() lives until the whole
    // initializer has been evaluated, and versionOf has copied it by then.
    const SyncRegister theirs{
        {versionOf((std::string("other-") + id + ":1").c_str(), {{QStringLiteral("other-") + QString::fromUtf8(id), 1}},
                   blockValue(id, "theirs"))}};
    ASSERT_TRUE(replica.receive({{key, theirs}}));
  }
  EXPECT_THAT(replica.conflicts(),
              ElementsAre(QStringLiteral("block:A"), QStringLiteral("block:B10"), QStringLiteral("block:B9")));
}

TEST(SyncReplica, WritesFailPastTheLargestCounterButUseItUp) {
  SyncReplica replica = newReplica();
  // Starting one below the limit, the first write takes exactly kMaxSyncCounter and is accepted.
  // The second would need one more and is refused.
  replica.counter = kMaxSyncCounter - 1;
  ASSERT_TRUE(replica.write(QStringLiteral("trash:B1"), QStringLiteral("1"), false));
  const SyncReplica full = replica;
  const auto failed = replica.write(QStringLiteral("trash:B2"), QStringLiteral("2"), false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), SyncDataError::invalidVersion());
  // The failed write does not give its counter back, so the counter ends one past the limit.
  // Everything compared below stays as it was, and no invalid version reaches the records.
  EXPECT_EQ(replica.counter, kMaxSyncCounter + 1);
  EXPECT_EQ(replica.records, full.records);
  EXPECT_EQ(replica.pending, full.pending);
  EXPECT_EQ(replica.baseline, full.baseline);
}

TEST(SyncReplicaCapture, WritesExactlyWhatChangedInKeyOrder) {
  // The library has two blocks placed in a thought, one block outside any thought and one trash
  // entry, so the first capture has to write several kinds of key.
  Collection library = libraryOf({{"T1", ids({"B1", "B2"})}});
  add(library, paragraph("A", "loose"));
  library.trashBlocks.set(QStringLiteral("B2"), Timestamp{5});
  SyncReplica replica = newReplica();
  ASSERT_TRUE(replica.capture(library, nullptr));
  EXPECT_EQ(replica.baseline, SyncProjection::entities(library, {}).value());
  // Into an empty replica every record is new, so there is one pending key for each baseline
  // entry.
  EXPECT_EQ(replica.pending.size(), replica.baseline.size());

  // Nothing changed: nothing written, with or without the earlier library.
  for (const Collection* since : std::initializer_list<const Collection*>{nullptr, &library}) {
    const SyncReplica before = replica;
    ASSERT_TRUE(replica.capture(library, since));
    EXPECT_EQ(replica, before);
  }

  // One record changed and one vanished: two writes in key order, the
  // vanished one a deletion.
  Collection next = library;
  next.blocks.remove(QStringLiteral("A"));
  next.trashBlocks.set(QStringLiteral("B2"), Timestamp{6});
  for (const Collection* since : std::initializer_list<const Collection*>{nullptr, &library}) {
    // Working on a copy lets both ways start from the same counter, and leaves the replica itself
    // matching the first library for the steps further down.
    SyncReplica captured = replica;
    ASSERT_TRUE(captured.capture(next, since));
    EXPECT_THAT(writtenSince(replica, captured), ElementsAre(QStringLiteral("block:A"), QStringLiteral("trash:B2")));
    // The vanished block is written as a version without a value, while its baseline entry is
    // removed. Had the entry stayed, the next capture would find the block missing again and write
    // another deletion.
    EXPECT_FALSE(captured.records.find(QStringLiteral("block:A"))->versions.back().value);
    EXPECT_FALSE(captured.baseline.contains(QStringLiteral("block:A")));
    EXPECT_EQ(captured.baseline, SyncProjection::entities(next, {}).value());
  }

  // A to-do turned into a paragraph: its task key goes.
  Collection withTask = library;
  add(withTask, Block::make(QStringLiteral("K"), BlockKind::todo, QStringLiteral("task")));
  // The captures of next ran on copies, so the replica still stands at library, and that is the
  // right earlier state to pass. The earlier library has to be the one the baseline was last taken
  // from.
  ASSERT_TRUE(replica.capture(withTask, &library));
  Collection paragraphAgain = withTask;
  // The id and text stay the same and only the kind changes. The block record has to be written
  // for its new kind, and the task key written as a deletion.
  add(paragraphAgain, paragraph("K", "task"));
  const SyncReplica before = replica;
  ASSERT_TRUE(replica.capture(paragraphAgain, &withTask));
  EXPECT_THAT(writtenSince(before, replica), ElementsAre(QStringLiteral("block:K"), QStringLiteral("task:K")));
}

TEST(SyncReplicaCapture, ACaptureWithoutTheEarlierLibraryFindsEveryChange) {
  Collection library = libraryOf({{"T1", ids({"B1", "B2"})}, {"T2", ids({"B3"})}});
  SyncReplica replica = newReplica();
  ASSERT_TRUE(replica.capture(library, nullptr));
  Collection next = library;
  Thought t2 = *next.thoughts.find(QStringLiteral("T2"));
  // B2 moves from T1 to the end of T2, behind B3, so B1 and B3 both keep their places.
  t2.blocks = {QStringLiteral("B3"), QStringLiteral("B2")};
  Thought t1 = *next.thoughts.find(QStringLiteral("T1"));
  t1.blocks = {QStringLiteral("B1")};
  next.thoughts.set(t1.id, t1);
  next.thoughts.set(t2.id, t2);
  // The locations follow from the block lists of the thoughts, so they are rebuilt once both lists
  // have changed.
  next.blockLocations = locationsOf(next);

  SyncReplica incremental = replica;
  SyncReplica whole = replica;
  ASSERT_TRUE(incremental.capture(next, &library));
  ASSERT_TRUE(whole.capture(next, nullptr));
  // Full equality includes the counter and the version ids, so both ways must make the same writes
  // in the same order.
  EXPECT_EQ(incremental, whole);
  // Moving a block between thoughts costs a single write. Where a block stands is kept under its
  // own placement key, so neither thought's record changes.
  EXPECT_THAT(writtenSince(replica, whole), ElementsAre(QStringLiteral("placement:B2")));
}

TEST(SyncReplicaProject, RebuildsFromTheVisibleValuesAndResetsTheBaseline) {
  Collection library = libraryOf({{"T1", ids({"B1", "B2"})}});
  SyncReplica replica = newReplica();
  ASSERT_TRUE(replica.capture(library, nullptr));
  // Another device's text for B2, concurrent with nothing here: it wins.
  SyncRegister theirs = *replica.records.find(QStringLiteral("block:B2"));
  SyncVersion next = theirs.versions.front();
  next.id = QStringLiteral("other:1");
  // The clock is copied from the version held here and one entry is added, so it covers the old
  // one. The join then drops the local version, and the register is left with other:1 alone.
  next.clock[QStringLiteral("other")] = 1;
  next.value = blockValue("B2", "from elsewhere");
  ASSERT_TRUE(replica.receive({{QStringLiteral("block:B2"), SyncRegister{{next}}}}));

  // Copied after the receive, so that the checks below show what project itself changes: the
  // baseline, but not the records or the pending keys.
  const SyncReplica received = replica;
  const auto rebuilt = replica.project(library);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->blocks.find(QStringLiteral("B2"))->text, QStringLiteral("from elsewhere"));
  EXPECT_EQ(rebuilt->thoughts.find(QStringLiteral("T1"))->blocks, ids({"B1", "B2"}));
  // The baseline has to follow the rebuilt library. With the old text left in it, the next capture
  // would take the received text for a local edit and write it again as this peer's own.
  EXPECT_EQ(replica.baseline, SyncProjection::entities(*rebuilt, {}).value());
  EXPECT_EQ(replica.records, received.records);
  EXPECT_EQ(replica.pending, received.pending);

  // The next capture of the rebuilt library writes nothing.
  const SyncReplica projected = replica;
  ASSERT_TRUE(replica.capture(*rebuilt, nullptr));
  EXPECT_EQ(replica, projected);
}

TEST(SyncReplicaProject, AValueTheRebuildRefusesChangesNothing) {
  SyncReplica replica = newReplica();
  // Held without the receive's check, as a replica read from an old file might be.
  replica.records.set(QStringLiteral("block:B1"),
                      SyncRegister{{versionOf("other:1", {{QStringLiteral("other"), 1}}, blockValue("B2", "x"))}});
  // The value names B2 under the key block:B1, which a receive would have refused. The rebuild has
  // to find the mismatch by itself.
  const SyncReplica before = replica;
  const auto rebuilt = replica.project(Collection{});
  ASSERT_FALSE(rebuilt);
  // The result of project carries a SyncError, so the expected data error is wrapped in one before
  // the two are compared. It names the key of the record that was refused.
  EXPECT_EQ(rebuilt.error(), SyncError(SyncDataError::invalidRecord(QStringLiteral("block:B1"))));
  // The baseline is among the fields compared, so it must not be reset until the rebuild has
  // succeeded.
  EXPECT_EQ(replica, before);
}

TEST(SyncReplicaJson, PendingKeysAreWrittenInKeyOrder) {
  SyncReplica replica = newReplica();
  // The keys go in as B9, B10, a, and the expected text has B10 first, so order of insertion would
  // fail. Text order compares character codes: 1 comes before 9, and a capital B before a small a.
  for (const char* key : {"trash:B9", "trash:B10", "trash:a"}) replica.pending.insert(QString::fromUtf8(key));
  const QByteArray json = encodeJson(replica).value();
  EXPECT_TRUE(json.contains(R"("pending":["trash:B10","trash:B9","trash:a"])")) << json.toStdString();
}

} // namespace

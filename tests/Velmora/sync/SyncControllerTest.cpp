// The controller over a scripted transport: each step of a pass and its
// run check, the status table, holding receipt back after an edit and
// during composition, and which written keys leave the pending set.
#include "ScriptedTransport.h"
#include "SyncEngineFixture.h"
#include "SyncEngineRows.h"

#include "Velmora/sync/SyncReceiving.h"

namespace velmora::testing {
namespace {

// Ids of two blocks in the small library. Their registers carry the same ids behind the prefix
// "block:".
const QString kB1 = QStringLiteral("B1");
const QString kB2 = QStringLiteral("B2");

// Starts a controller over the scripted transport and then halts its own polling, so that a test
// decides when a pass runs and what the transport answers.
class SyncControllerFixture : public ::testing::Test {
protected:
  SyncControllerFixture() : device(syncedArchive(smallLibrary())) {
    // The factory reads the transport member when it is called. That member is declared after
    // device, but the constructor body runs once both are initialised, so it is already set.
    device.makeController([this](const QString&, const QUrl&, const QString&, const QString&) { return transport; });
    started = awaitResult(device.controller->start(syncEngineCredential(QUrl(QStringLiteral("https://sync.example")))))
                  .has_value();
    // Passes run only when the test asks for one (the loop would run them
    // whenever a save advances the manual delays).
    polledAfterStart = device.controller->polling();
    // Comes after polling() has been recorded, so a test can still check that starting turned
    // polling on.
    device.controller->suspendForTermination();
  }
  SyncController& controller() { return *device.controller; }
  const SyncReplica& replica() const { return *device.store->archive().sync; }

  SyncDevice device;
  // Shared with the controller through the factory, so a test can change the answers and inspect
  // the written batches while a pass is under way.
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  // Recorded instead of asserted, because GoogleTest's fatal assertions cannot be used in a
  // constructor.
  bool started = false;
  bool polledAfterStart = false;
};

TEST_F(SyncControllerFixture, StartingMakesEveryKeyTheStoreFileLacksPending) {
  ASSERT_TRUE(started);
  // The scripted store held nothing, so every register is to be delivered.
  EXPECT_EQ(replica().pending.size(), replica().records.size());
  // Starting alone delivers nothing: the status stays here until the first pass has run.
  EXPECT_EQ(controller().status(), QStringLiteral("Connecting…"));
  EXPECT_TRUE(polledAfterStart);
  ASSERT_TRUE(device.tick());
  EXPECT_TRUE(replica().pending.empty());
  EXPECT_EQ(controller().status(), QStringLiteral("Up to date"));
}

TEST_F(SyncControllerFixture, AKeyEditedWhileItsBatchWasWrittenStaysPending) {
  // The first pass delivers the initial library, so from here on the pending set holds nothing but
  // the edits made below.
  ASSERT_TRUE(device.tick());
  // Drops the batches of the first pass, so that the count below covers the pass under test.
  transport->written.clear();
  device.edit(kB1, QStringLiteral("first"));
  device.edit(kB2, QStringLiteral("second"));
  ASSERT_TRUE(device.save());
  ASSERT_EQ(replica().pending, (SyncKeySet{QStringLiteral("block:B1"), QStringLiteral("block:B2")}));

  transport->pauseWrites = true;
  // The pass is started but not awaited, which lets the test edit while the write is held.
  Pending<void> pass = controller().tickNow();
  // Once the write is held, its batch is settled with both keys. An edit made sooner could still
  // have been part of it.
  ASSERT_TRUE(runUntil([&] { return transport->writePaused(); }));
  // The register of B2 now holds a version that the batch on its way does not contain.
  device.edit(kB2, QStringLiteral("second, again"));
  ASSERT_TRUE(device.save());
  transport->releaseWrite();
  ASSERT_TRUE(runUntil([&] { return pass.isFinished(); }));

  ASSERT_EQ(transport->written.size(), 1u);
  ASSERT_EQ(transport->written[0].size(), 2u);
  EXPECT_EQ(transport->written[0][0].key, QStringLiteral("block:B1"));
  // B1 is still what was written and leaves the set. B2 has moved on: dropping its key as well
  // would mean that "second, again" is not sent.
  EXPECT_EQ(replica().pending, SyncKeySet{QStringLiteral("block:B2")});
  EXPECT_EQ(controller().status(), QStringLiteral("Syncing…")) << "the library still has a pending key";
  EXPECT_EQ(device.onDisk()->sync->pending, SyncKeySet{QStringLiteral("block:B2")}) << "saved after writing";

  transport->pauseWrites = false;
  // The second pass delivers the later text of B2 and so empties the set.
  ASSERT_TRUE(device.tick());
  EXPECT_TRUE(replica().pending.empty());
  EXPECT_EQ(controller().status(), QStringLiteral("Up to date"));
}

TEST_F(SyncControllerFixture, ReceivingWaitsForAQuietMomentAndForCompositionToEnd) {
  ASSERT_TRUE(device.tick());
  transport->held[QStringLiteral("block:B1")] =
      remoteBlockEdit(device.store->archive(), kB1, QStringLiteral("From elsewhere")).state;
  // The higher revision tells the controller that there are rows to fetch. Without it the passes
  // below would have no reason to read, and the checks that reading is held back would prove
  // nothing.
  transport->revision = 2;
  // The first pass may have read rows already, so the checks below count from here.
  const int reads = transport->rowReads;

  device.edit(kB2, QStringLiteral("typing"));
  ASSERT_TRUE(device.save());
  // The save moved the manual clock too: times count from the edit.
  const Timestamp edited = device.store->transactions().lastLocalEdit();
  // 0.6 s after the edit is still inside the quiet period of 0.65 s, so the pass runs but leaves
  // the rows alone.
  device.clock.set(edited.adding(0.6));
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(transport->rowReads, reads) << "within 0.65 s of an edit";

  // At 0.7 s the quiet period is over, so composition is now the one thing that holds receipt
  // back.
  device.clock.set(edited.adding(0.7));
  device.composing = true;
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(transport->rowReads, reads) << "held back during composition";

  device.composing = false;
  // Kept for comparison: undo must still lead back through the user's own edits after a remote
  // change has come in.
  const Archive::Histories undo = device.store->archive().history;
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(transport->rowReads, reads + 1);
  EXPECT_EQ(device.text(kB1), QStringLiteral("From elsewhere"));
  // The received row replaces B1 alone, and the local edit of B2 survives the merge.
  EXPECT_EQ(device.text(kB2), QStringLiteral("typing"));
  EXPECT_EQ(device.store->archive().history, undo) << "a received change is no undo step";
  EXPECT_FALSE(device.store->saving().needsSave()) << "written before it was installed";
  auto onDisk = device.onDisk();
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->collection.blocks.find(kB1)->text, QStringLiteral("From elsewhere"));

  // The same revision is not read again; the next one asks only for what
  // changed since the last revision received.
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(transport->rowReads, reads + 1);
  EXPECT_EQ(transport->rowAsks.front(), std::nullopt) << "the first receive since starting reads every row";
  transport->revision = 3;
  ASSERT_TRUE(device.tick());
  // The asks record which revision a read starts from: nullopt asks for everything, and 2 asks for
  // what changed after revision 2, the last one received.
  EXPECT_EQ(transport->rowAsks.back(), std::optional<std::uint64_t>(2));
}

TEST_F(SyncControllerFixture, ADuplicateKeyIsRefusedAndTheLibraryKept) {
  ASSERT_TRUE(device.tick());
  // The row is valid by itself. What makes the answer unusable is that the same key appears twice
  // in it.
  const SyncRow row = remoteBlockEdit(device.store->archive(), kB1, QStringLiteral("twice"));
  transport->rowsOverride = std::vector<SyncRow>{row, row};
  transport->revision = 5;
  // The whole archive is kept for comparison, so a half-applied answer would show in the registers
  // as well as in the text.
  const Archive before = device.store->archive();
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(controller().status(), QStringLiteral("Sync needs attention"));
  EXPECT_EQ(controller().issue(), QStringLiteral("A sync update could not be read. Your local writing was kept."));
  EXPECT_EQ(device.store->archive(), before);

  // A state that is not a register: the decoder's words, the library kept.
  transport->rowsOverride = std::vector<SyncRow>{{QStringLiteral("block:B1"), QStringLiteral("{\"versions\": 3}")}};
  // The revision is still 5. An answer that was refused does not count as received, so the pass
  // reads the rows again.
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(controller().status(), QStringLiteral("Sync needs attention"));
  EXPECT_EQ(device.store->archive(), before);

  transport->rowsOverride.reset();
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(controller().status(), QStringLiteral("Up to date")) << "the next pass tries again";
}

TEST_F(SyncControllerFixture, APassWhoseRunWasReplacedChangesNothing) {
  ASSERT_TRUE(device.tick());
  // Stopped while the rows were being read.
  transport->held[QStringLiteral("block:B1")] =
      remoteBlockEdit(device.store->archive(), kB1, QStringLiteral("late")).state;
  transport->revision = 9;
  transport->pauseRows = true;
  // The pass stops in the middle of its read, with the rows asked for but not yet handed over.
  Pending<void> reading = controller().tickNow();
  ASSERT_TRUE(runUntil([&] { return transport->rowsPaused(); }));
  controller().stop();
  // The order matters: the rows arrive after stop(), so the pass resumes in a run that is no
  // longer the current one and has to check that before it applies anything.
  transport->releaseRows();
  ASSERT_TRUE(runUntil([&] { return reading.isFinished(); }));
  // The row with "late" did arrive, but the block keeps its old text.
  EXPECT_EQ(device.text(kB1), QStringLiteral("Text"));
  EXPECT_TRUE(transport->disconnected);
  EXPECT_FALSE(controller().polling());
}

TEST_F(SyncControllerFixture, AWriteWhoseRunWasReplacedLeavesThePendingKeys) {
  ASSERT_TRUE(device.tick());
  device.edit(kB1, QStringLiteral("edited"));
  ASSERT_TRUE(device.save());
  transport->pauseWrites = true;
  Pending<void> writing = controller().tickNow();
  ASSERT_TRUE(runUntil([&] { return transport->writePaused(); }));
  // Stops the controller while the batch is on its way. The transport still finishes the write
  // once it is released.
  controller().stop();
  transport->releaseWrite();
  ASSERT_TRUE(runUntil([&] { return writing.isFinished(); }));
  // A pass from a stopped run may not clear keys, even after a successful write. At worst B1 is
  // sent a second time, which does less harm than losing an edit.
  EXPECT_EQ(replica().pending, SyncKeySet{QStringLiteral("block:B1")});
}

TEST_F(SyncControllerFixture, AMergeOvertakenByALocalEditIsDropped) {
  ASSERT_TRUE(device.tick());
  const SyncRow row = remoteBlockEdit(device.store->archive(), kB1, QStringLiteral("remote"));
  TaskQueue work;
  // Receiving is driven directly, without a controller, so the test can place a local edit between
  // the start of a merge and its result.
  SyncReceiving receiving{*device.store, device.disk, work, [] { return false; }};
  Pending<std::expected<bool, SyncFailure>> first =
      receiving.receive({row}, std::make_shared<std::atomic<bool>>(false));
  // The merge began from the library without this edit. Installing its result now would wipe
  // "meanwhile" out.
  device.edit(kB2, QStringLiteral("meanwhile"));
  auto dropped = awaitResult(first);
  ASSERT_TRUE(dropped);
  // Being overtaken is no failure: the call succeeds and answers false, meaning that the rows were
  // not applied and have to be received again.
  EXPECT_FALSE(*dropped);
  EXPECT_EQ(device.text(kB1), QStringLiteral("Text"));

  ASSERT_TRUE(device.save());
  // The same row is merged once more, this time from a library that already contains the edit of
  // B2.
  auto applied = awaitResult(receiving.receive({row}, std::make_shared<std::atomic<bool>>(false)));
  ASSERT_TRUE(applied && *applied);
  EXPECT_EQ(device.text(kB1), QStringLiteral("remote"));
  EXPECT_EQ(device.text(kB2), QStringLiteral("meanwhile")) << "applied on top of the edit";

  // Rows equal to the local registers: nothing written or installed.
  const std::int64_t revision = device.store->revisions().archive;
  auto nothing = awaitResult(receiving.receive({row}, std::make_shared<std::atomic<bool>>(false)));
  // True means that the rows are dealt with, not that something changed: the archive revision
  // below stays the same.
  ASSERT_TRUE(nothing && *nothing);
  EXPECT_EQ(device.store->revisions().archive, revision);
}

// One row of the status table: what the transport reports, whether the library itself has an
// undelivered key, and the sentence to be shown.
struct StatusCase {
  const char* name;
  // Filled in by position. Cases that differ in one value show the meaning: "busy" differs from
  // the idle case in the second flag, "never synced" in the third, and "transport rows pending" in
  // the number.
  SyncTransportStatus reported;
  // Kept apart from the transport's own count of rows, since either one is enough to show
  // "Syncing…".
  bool libraryPending;
  const char* expected;
};

TEST_F(SyncControllerFixture, TheStatusTable) {
  ASSERT_TRUE(device.tick());
  const std::vector<StatusCase> cases = {
      {"idle and delivered", {true, false, true, false, 0, {}, {}}, false, "Up to date"},
      {"library keys pending", {true, false, true, false, 0, {}, {}}, true, "Syncing…"},
      {"transport rows pending", {true, false, true, false, 3, {}, {}}, false, "Syncing…"},
      {"busy", {true, true, true, false, 0, {}, {}}, false, "Syncing…"},
      {"never synced", {true, false, false, false, 0, {}, {}}, false, "Syncing…"},
      {"offline",
       {false, false, false, false, 2, QStringLiteral("down"), {}},
       false,
       "Offline · saved on this computer"},
      {"offline but trying", {false, true, false, false, 2, {}, {}}, false, "Syncing…"},
      {"answered busy or full",
       {false, false, true, false, 2, QStringLiteral("busy"), {}, true},
       false,
       "Sync needs attention"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    transport->reported = c.reported;
    // A normal pass would deliver the edit and leave nothing pending. The key has to change again
    // while its write is held, so that it is still pending when the pass ends.
    if (c.libraryPending) {
      // The failing write comes first, to show that a failure outranks the pending key in the
      // status.
      transport->failWrites = SyncServiceError::network(QStringLiteral("down"));
      device.edit(kB1, QString::fromUtf8(c.name));
      ASSERT_TRUE(device.save());
      ASSERT_TRUE(device.tick());
      EXPECT_EQ(controller().status(), QStringLiteral("Sync needs attention")) << "a failed write";
      transport->failWrites.reset();
      transport->pauseWrites = true;
      Pending<void> pass = controller().tickNow();
      ASSERT_TRUE(runUntil([&] { return transport->writePaused(); }));
      // The added "!" makes the register differ from the batch being written, so its key stays in
      // the set although this write succeeds.
      device.edit(kB1, QString::fromUtf8(c.name) + QStringLiteral("!"));
      ASSERT_TRUE(device.save());
      transport->releaseWrite();
      transport->pauseWrites = false;
      ASSERT_TRUE(runUntil([&] { return pass.isFinished(); }));
    } else {
      ASSERT_TRUE(device.tick());
    }
    EXPECT_EQ(controller().status(), QString::fromUtf8(c.expected));
    // The transport's issue is passed on unchanged. In the offline case it reads "down" while the
    // status has its own sentence.
    EXPECT_EQ(controller().issue(), c.reported.issue);
    // One more pass delivers a key left over from the pending case, so the next case starts with
    // nothing to send.
    ASSERT_TRUE(device.tick());
  }

  // Review keys win over a required sign-in; the count reads as words.
  transport->reported = {false, false, true, true, 0, {}, {}};
  ASSERT_TRUE(device.tick());
  EXPECT_EQ(controller().status(), QStringLiteral("Sign in to reconnect"));
  EXPECT_EQ(controller().issue(), SyncServiceError::http(401).description());
  // The required sign-in reported above stays in force here, so these sentences appear only if
  // edits to review rank higher. One and two blocks cover the singular and the plural.
  for (const auto& [blocks, expected] : std::vector<std::pair<std::vector<QString>, QString>>{
           {{kB1}, QStringLiteral("1 edit to review")}, {{kB1, kB2}, QStringLiteral("2 edits to review")}}) {
    Archive next = device.store->archive();
    for (const QString& id : blocks) {
      const SyncRow row = remoteBlockEdit(next, id, QStringLiteral("theirs"), QStringLiteral("other"), true, 7);
      // The register goes straight into the replica without being received, so the transport's
      // part in the pass does not matter here.
      next.sync->records.set(row.key, SyncProjection::decode<SyncRegister>(row.state).value());
    }
    device.store->setArchive(next);
    // The archive was exchanged directly in the store, so the controller is asked to look for
    // edits to review again before its status is read.
    controller().refreshReview();
    ASSERT_TRUE(device.tick());
    EXPECT_EQ(controller().status(), expected);
  }
}

} // namespace
} // namespace velmora::testing

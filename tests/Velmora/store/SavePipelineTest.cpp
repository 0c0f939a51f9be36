// The save pipeline: one debounced save after a burst, one save in flight,
// nothing written when the archive moved during the capture, failures that
// keep the archive unsaved until a retry, saving until done before quitting,
// and local writing saved even while the sync capture fails.
#include "StoreTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

class CountingEditor final : public QuietEditor {
public:
  void captureReadingPosition(bool) override { ++captures; }
  int captures = 0;
};

class SavePipeline : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({QStringLiteral("One")}, library.clock.now());
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    library.writeLibrary(stored);
    store = &library.open();
    block = firstBlockOf(store->archive().collection, thoughtTitled(store->archive().collection, "One"));
  }

  QString storedText() { return library.readBack().collection.blocks.find(block)->text; }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  QString block;
};

TEST_F(SavePipeline, ABurstOfChangesIsOneSaveStartedTheSaveDelayAfterTheLastOne) {
  ASSERT_FALSE(store->saving().scheduled());
  commitBlockText(*store, block, QStringLiteral("a"));
  library.delays.advance(100ms);
  commitBlockText(*store, block, QStringLiteral("ab"));
  library.delays.advance(100ms);
  commitBlockText(*store, block, QStringLiteral("abc"));
  library.delays.advance(249ms);
  EXPECT_FALSE(store->saving().isSaving());
  library.delays.advance(1ms);
  EXPECT_TRUE(store->saving().isSaving());
  EXPECT_TRUE(await(store->saving().flushAsync())); // joins the save that started
  EXPECT_EQ(library.neighbours.capture->prepared, 1);
  EXPECT_EQ(storedText(), QStringLiteral("abc"));
  EXPECT_FALSE(store->saving().needsSave());
  EXPECT_EQ(library.neighbours.backupsOffered(false), 1);
}

// Steady typing, a change every 150 ms for ten seconds: the debounce alone
// would not start a save before the typing stops, so a crash would lose all
// of it. Each save starts at most the longest wait after the first change it
// holds, and a change made while a save runs is saved by the next one.
TEST_F(SavePipeline, SteadyChangesAreSavedWithinTheLongestWaitOfTheFirstUnsavedOne) {
  constexpr auto kEvery = 150ms;
  // "A second or two" after the first unsaved change at the latest.
  const int behind = int(2000ms / kEvery) + 1;
  int saved = -1;
  for (int i = 0; i < 66; ++i) {
    commitBlockText(*store, block, QStringLiteral("typed %1").arg(i));
    library.delays.advance(kEvery);
    ASSERT_TRUE(waitUntil([&] { return !store->saving().isSaving(); }));
    const QString text = storedText();
    if (text.startsWith(QStringLiteral("typed "))) saved = text.sliced(6).toInt();
    EXPECT_LE(i - saved, behind) << "after change " << i;
  }
  EXPECT_GE(library.neighbours.capture->prepared, 66 / (behind + 1));
  // When the typing stops the debounce saves the rest.
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  ASSERT_TRUE(waitUntil([&] { return !store->saving().isSaving() && !store->saving().needsSave(); }));
  EXPECT_EQ(storedText(), QStringLiteral("typed 65"));
}

// On a loaded machine a large library's save outlasts the gap between two
// keys: every capture ends after the next key. The save that found its
// first change waiting the longest wait still writes what it took (the keys
// after it go with the next save), or a steady typist is never saved.
TEST_F(SavePipeline, KeysThatAlwaysLandDuringTheCaptureAreStillSavedWithinTheLongestWait) {
  constexpr auto kEvery = 110ms;
  const int behind = int(1500ms / kEvery) + 1;
  int typed = 0;
  int saved = -1;
  for (int step = 0; step < 90; ++step) {
    auto gate = std::make_shared<Gate>();
    library.neighbours.capture->gate = gate;
    commitBlockText(*store, block, QStringLiteral("typed %1").arg(typed++));
    library.delays.advance(kEvery);
    if (store->saving().phase() == velmora::SavePipeline::Phase::capturing) {
      ASSERT_TRUE(gate->awaitReached());
      commitBlockText(*store, block, QStringLiteral("typed %1").arg(typed++));
    }
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !store->saving().isSaving(); }));
    const QString text = storedText();
    if (text.startsWith(QStringLiteral("typed "))) saved = text.sliced(6).toInt();
    ASSERT_LE(typed - 1 - saved, behind) << "after key " << typed - 1;
  }
}

// A change made while a save is being written waits the longest wait from
// when it was made, not from the end of that write: when its wait ran out
// during a slow write, the next save starts as soon as the write ends.
TEST_F(SavePipeline, AChangeDuringASlowWriteWaitsFromWhenItWasMade) {
  auto writer = std::make_shared<Gate>();
  library.disk().enqueue(Archive{}, QDir(library.folder()).filePath(QStringLiteral("other.json")), false,
                         [writer](StorageResult<void>) { writer->wait(); });
  ASSERT_TRUE(writer->awaitReached());
  commitBlockText(*store, block, QStringLiteral("first"));
  Pending<bool> save = store->saving().flushAsync();
  ASSERT_TRUE(waitUntil([&] { return store->saving().phase() == velmora::SavePipeline::Phase::writing; }));

  commitBlockText(*store, block, QStringLiteral("second"));
  library.delays.advance(velmora::SavePipeline::kLongestWait);
  writer->open();
  EXPECT_TRUE(await(save));
  EXPECT_EQ(storedText(), QStringLiteral("first"));
  library.delays.advance(0ms);
  ASSERT_TRUE(waitUntil([&] { return !store->saving().isSaving(); }));
  EXPECT_EQ(storedText(), QStringLiteral("second"));
}

TEST_F(SavePipeline, ASecondCallerJoinsTheSaveInFlight) {
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  commitBlockText(*store, block, QStringLiteral("joined"));
  Pending<bool> first = store->saving().flushAsync();
  Pending<bool> second = store->saving().flushAsync();
  ASSERT_TRUE(gate->awaitReached());
  gate->open();
  EXPECT_TRUE(await(first));
  EXPECT_TRUE(await(second));
  EXPECT_EQ(library.neighbours.capture->prepared, 1);
}

TEST_F(SavePipeline, AnEditDuringTheCaptureWritesNothingAndIsSavedByTheNextSave) {
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  commitBlockText(*store, block, QStringLiteral("first"));
  Pending<bool> save = store->saving().flushAsync();
  ASSERT_TRUE(gate->awaitReached());
  commitBlockText(*store, block, QStringLiteral("second"));
  gate->open();
  EXPECT_FALSE(await(save));
  EXPECT_FALSE(store->saving().error().has_value());
  EXPECT_TRUE(store->saving().scheduled());
  EXPECT_EQ(storedText(), QStringLiteral("One"));

  library.neighbours.capture->gate.reset();
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_TRUE(await(store->saving().flushAsync()));
  EXPECT_EQ(storedText(), QStringLiteral("second"));
}

TEST_F(SavePipeline, ChangesDuringTheWriteAreKeptAndSavedAgain) {
  // Holds the writer queue behind a write of another file, so the store's
  // write waits while the test changes the archive.
  auto writer = std::make_shared<Gate>();
  library.disk().enqueue(Archive{}, QDir(library.folder()).filePath(QStringLiteral("other.json")), false,
                         [writer](StorageResult<void>) { writer->wait(); });
  ASSERT_TRUE(writer->awaitReached());

  const SyncReplica captured = [] {
    SyncReplica replica = SyncReplica::make({QStringLiteral("https://sync"), QStringLiteral("A")}, QStringLiteral("P"));
    replica.pending.insert(QStringLiteral("block:B"));
    return replica;
  }();
  library.neighbours.capture->change = [captured](Archive& archive) { archive.sync = captured; };

  commitBlockText(*store, block, QStringLiteral("written"));
  Pending<bool> save = store->saving().flushAsync();
  // The capture finishes and its continuation queues the write behind the held one.
  ASSERT_TRUE(waitUntil([&] { return store->saving().phase() == velmora::SavePipeline::Phase::writing; }));
  ASSERT_EQ(store->saving().phase(), velmora::SavePipeline::Phase::writing);
  ASSERT_EQ(library.neighbours.capture->prepared, 1);

  // A received row changes the replica while the write waits.
  SyncReplica received = captured;
  received.counter = 42;
  Archive next = store->archive();
  next.sync = received;
  store->setArchive(next);

  writer->open();
  EXPECT_TRUE(await(save));
  EXPECT_EQ(store->archive().sync, received);
  EXPECT_TRUE(store->saving().needsSave());
  EXPECT_TRUE(store->saving().scheduled());
  EXPECT_EQ(storedText(), QStringLiteral("written"));
  EXPECT_EQ(library.readBack().sync, captured);
}

TEST_F(SavePipeline, CapturedReplicaFieldsComeBackIntoTheStore) {
  ActivityLedger expired = *store->archive().activity;
  expired.sequence = 99;
  library.neighbours.capture->change = [expired](Archive& archive) { archive.activity = expired; };
  commitBlockText(*store, block, QStringLiteral("captured"));
  EXPECT_TRUE(await(store->saving().flushAsync()));
  EXPECT_EQ(store->archive().activity, expired);
  EXPECT_FALSE(store->saving().needsSave());
  EXPECT_EQ(library.readBack().activity, expired);
}

TEST_F(SavePipeline, AFailedWriteKeepsTheArchiveUnsavedUntilARetrySucceeds) {
  // A folder where the database file should be makes every write fail.
  ASSERT_TRUE(QFile::remove(library.databasePath()));
  ASSERT_TRUE(QDir(library.folder()).mkdir(QStringLiteral("collection.sqlite")));
  commitBlockText(*store, block, QStringLiteral("lost?"));
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_FALSE(await(store->saving().flushAsync()));
  ASSERT_TRUE(store->saving().error().has_value());
  EXPECT_FALSE(store->saving().error()->isEmpty());
  EXPECT_FALSE(store->saving().errorIsCaptureOnly());
  EXPECT_TRUE(store->saving().needsSave());
  EXPECT_FALSE(await(store->saving().finishPendingSave()));
  EXPECT_EQ(library.neighbours.backupsOffered(false), 0);

  ASSERT_TRUE(QDir(library.folder()).rmdir(QStringLiteral("collection.sqlite")));
  commitBlockText(*store, block, QStringLiteral("kept"));
  library.delays.advance(velmora::SavePipeline::kSaveDelay);
  EXPECT_TRUE(await(store->saving().flushAsync()));
  EXPECT_FALSE(store->saving().error().has_value());
  EXPECT_EQ(storedText(), QStringLiteral("kept"));
}

TEST_F(SavePipeline, FinishPendingSaveReturnsOnlyOnceEverythingIsOnDisk) {
  CountingEditor editor;
  store->editors().add(&editor);
  commitBlockText(*store, block, QStringLiteral("quit"));
  Pending<bool> finishing = store->saving().finishPendingSave();
  EXPECT_FALSE(finishing.isFinished());
  EXPECT_FALSE(store->saving().scheduled());
  EXPECT_TRUE(await(finishing));
  EXPECT_EQ(storedText(), QStringLiteral("quit"));
  EXPECT_FALSE(store->saving().needsSave());
  EXPECT_GE(editor.captures, 1);

  // Nothing left: no capture, no write.
  const int prepared = library.neighbours.capture->prepared;
  EXPECT_TRUE(await(store->saving().finishPendingSave()));
  EXPECT_EQ(library.neighbours.capture->prepared, prepared);

  // A library file gone from disk counts as unsaved.
  ASSERT_TRUE(QFile::remove(library.databasePath()));
  EXPECT_TRUE(await(store->saving().finishPendingSave()));
  EXPECT_TRUE(QFileInfo::exists(library.databasePath()));
  EXPECT_EQ(storedText(), QStringLiteral("quit"));
  store->editors().remove(&editor);
}

TEST(SavePipelineReadOnly, FinishPendingSaveRefusesAtOnceWithoutTouchingEditors) {
  TemporaryLibrary library;
  library.writeDamagedLibrary();
  AppStore& store = library.open();
  CountingEditor editor;
  store.editors().add(&editor);
  Pending<bool> finishing = store.saving().finishPendingSave();
  ASSERT_TRUE(finishing.isFinished());
  EXPECT_FALSE(finishing.result());
  EXPECT_EQ(editor.captures, 0);
  store.editors().remove(&editor);
}

TEST_F(SavePipeline, FlushWritesAtOnceAndTheCaptureInFlightThenWritesNothing) {
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  commitBlockText(*store, block, QStringLiteral("async"));
  Pending<bool> save = store->saving().flushAsync();
  ASSERT_TRUE(gate->awaitReached());
  // flush() captures on the GUI thread, so it must not meet the gate.
  library.neighbours.capture->gate.reset();
  gate->open();
  commitBlockText(*store, block, QStringLiteral("flushed"));
  EXPECT_TRUE(store->saving().flush());
  EXPECT_EQ(storedText(), QStringLiteral("flushed"));
  EXPECT_FALSE(store->saving().needsSave());
  EXPECT_FALSE(store->saving().scheduled());
  EXPECT_FALSE(await(save));
  EXPECT_EQ(storedText(), QStringLiteral("flushed"));
}

TEST_F(SavePipeline, ACaptureFailureStillSavesTheWritingAndKeepsTheErrorVisible) {
  CaptureScript& capture = *library.neighbours.capture;
  commitBlockText(*store, block, QStringLiteral("before"));
  EXPECT_TRUE(await(store->saving().flushAsync())); // a good capture: generation 0 -> 1

  capture.fail = true;
  commitBlockText(*store, block, QStringLiteral("during"));
  EXPECT_TRUE(await(store->saving().flushAsync()));
  EXPECT_EQ(storedText(), QStringLiteral("during"));
  ASSERT_TRUE(store->saving().error().has_value());
  EXPECT_EQ(*store->saving().error(),
            QStringLiteral("A sync record could not be read (block:B). Your local writing was kept."));
  EXPECT_TRUE(store->saving().errorIsCaptureOnly());
  EXPECT_FALSE(store->saving().needsSave());
  // Quitting is not refused: the writing is on disk.
  EXPECT_TRUE(await(store->saving().finishPendingSave()));

  // The synchronous save behaves alike.
  commitBlockText(*store, block, QStringLiteral("flushed"));
  EXPECT_TRUE(store->saving().flush());
  EXPECT_EQ(storedText(), QStringLiteral("flushed"));
  EXPECT_TRUE(store->saving().errorIsCaptureOnly());

  // Once the capture works again it starts from the last good cache and the
  // error goes away.
  capture.fail = false;
  commitBlockText(*store, block, QStringLiteral("after"));
  EXPECT_TRUE(await(store->saving().flushAsync()));
  EXPECT_FALSE(store->saving().error().has_value());
  EXPECT_EQ(capture.generations, (std::vector<int>{0, 1, 1, 1}));
}

TEST_F(SavePipeline, ADamagedFileIsReplacedByTheNextWriteOnly) {
  store->saving().setReplacingDamagedFile(true);
  commitBlockText(*store, block, QStringLiteral("replaced"));
  EXPECT_TRUE(await(store->saving().flushAsync()));
  EXPECT_FALSE(store->saving().replacingDamagedFile());
  EXPECT_EQ(storedText(), QStringLiteral("replaced"));
  const QStringList keptAside =
      QDir(library.folder()).entryList({QStringLiteral("unreadable-before-restore-*.sqlite")}, QDir::Files);
  EXPECT_EQ(keptAside.size(), 1);
}

} // namespace
} // namespace velmora::testing

// The save pipeline on its own, over a host of the test's: the debounce
// counts from the last change, a read-only library is never written, the
// capture's replica fields come back through the host, and a hold keeps
// every save (and the wait before quitting) until it is released.
#include "StoreTestSupport.h"
#include "tests/support/QuietNeighbours.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Stands in for the store: it hands out its archive and records what the pipeline calls, so a test
// can tell how far a save got. A capture shows in captures and adopted, a finished write in
// written.
class FakeHost final : public SaveHost {
public:
  Archive archive;
  bool readOnly = false;
  int captures = 0;
  int adopted = 0;
  std::vector<Archive> written;

  void captureViewState() override { ++captures; }
  Archive snapshotForSave() override { return archive; }
  bool libraryReadOnly() const override { return readOnly; }
  void adoptCaptured(const Archive&, const Archive& prepared) override {
    ++adopted;
    // Only the replica is taken over. The collection stays as the host has it, so adopting a
    // capture cannot undo a change to the content.
    archive.sync = prepared.sync;
  }
  void saved(const Archive& stored) override { written.push_back(stored); }
};

class ReplicaCapture final : public PassThroughCapture {
public:
  // Returns the same type, so a cloned capture adds the replica too.
  std::unique_ptr<SyncCaptureSeam> clone() const override { return std::make_unique<ReplicaCapture>(*this); }
  std::expected<Archive, SyncCaptureError> prepare(const Archive& archive) override {
    // Works on a copy, so the archive passed in keeps its own sync value and the replica reaches
    // the host only through adoptCaptured.
    Archive prepared = archive;
    prepared.sync = SyncReplica::make(SyncBinding{"https://sync.example", "A"}, "P");
    return prepared;
  }
};

class SavePipelineAlone : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    host.archive.collection = libraryWithThoughts({QStringLiteral("One")}, clock.now());
  }

  QString file() const { return dir.filePath(QStringLiteral("collection.sqlite")); }
  Archive stored() {
    auto read = disk.read(file());
    EXPECT_TRUE(read.has_value());
    // A failed read is reported above and then gives an empty archive, because dereferencing the
    // missing value would be undefined.
    return read ? *read : Archive{};
  }

  // Members are built in this order and destroyed in reverse. The pipeline comes last because it
  // is given the host, disk and delays, and because file() needs dir to exist already. Likewise
  // delays takes the clock's address.
  QTemporaryDir dir;
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  LibraryDisk disk;
  FakeHost host;
  velmora::SavePipeline pipeline{host, disk, delays, file(), std::make_shared<ReplicaCapture>()};
};

TEST_F(SavePipelineAlone, ScheduledSavesWaitForTheDelayAfterTheLastRequest) {
  pipeline.schedule();
  delays.advance(200ms);
  pipeline.schedule();
  delays.advance(200ms);
  EXPECT_FALSE(pipeline.isSaving());
  // Now 450 ms after the first request but 250 ms after the second. At 400 ms nothing had started,
  // so the second request restarted the wait.
  delays.advance(50ms);
  EXPECT_TRUE(pipeline.isSaving());
  // Joins the save already running, which is why just one write and one adoption are counted
  // below.
  EXPECT_TRUE(await(pipeline.flushAsync()));
  EXPECT_FALSE(pipeline.needsSave());
  EXPECT_EQ(host.written.size(), 1u);
  EXPECT_EQ(host.adopted, 1);
  EXPECT_TRUE(host.archive.sync.has_value());
  // What was written and what the host adopted must be the same replica, or the next save would
  // start from different sync state than the file holds.
  EXPECT_EQ(stored().sync, host.archive.sync);
}

TEST_F(SavePipelineAlone, AReadOnlyLibraryIsNeverWritten) {
  host.readOnly = true;
  EXPECT_FALSE(await(pipeline.flushAsync()));
  EXPECT_FALSE(pipeline.flush());
  EXPECT_FALSE(await(pipeline.finishPendingSave()));
  // The refusal comes before the view state is captured, in the waiting and the immediate save
  // alike.
  EXPECT_EQ(host.captures, 0);
  EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(SavePipelineAlone, AHoldKeepsSavesAndTheQuitWaitingUntilReleased) {
  pipeline.hold();
  pipeline.schedule();
  EXPECT_FALSE(pipeline.scheduled()) << "a held pipeline starts no debounce";
  Pending<bool> flushed = pipeline.flushAsync();
  Pending<bool> finished = pipeline.finishPendingSave();
  // The synchronous flush cannot wait for the release, so it answers false at once, while the two
  // futures stay open.
  EXPECT_FALSE(pipeline.flush());
  // Lets queued work run first, since the futures would look unfinished anyway before the event
  // loop had a turn.
  drainEvents();
  EXPECT_FALSE(flushed.isFinished());
  EXPECT_FALSE(finished.isFinished());
  EXPECT_FALSE(QFileInfo::exists(file()));

  // The release alone sets the save going and settles both futures; nothing has to be requested
  // again.
  pipeline.release();
  EXPECT_TRUE(await(flushed));
  EXPECT_TRUE(await(finished));
  EXPECT_TRUE(QFileInfo::exists(file()));
  EXPECT_FALSE(pipeline.needsSave());
}

TEST_F(SavePipelineAlone, EveryCallerGetsItsOwnFutureOfTheOneSave) {
  Pending<bool> first = pipeline.flushAsync();
  Pending<bool> second = pipeline.flushAsync();
  int continued = 0;
  // Each future carries its own continuation, so a caller that joins a save must not replace the
  // one attached by an earlier caller.
  first.then(&pipeline, [&](bool) { ++continued; });
  second.then(&pipeline, [&](bool) { ++continued; });
  EXPECT_TRUE(await(first));
  EXPECT_TRUE(await(second));
  // Continuations may still be queued when the awaits return, so they are given a turn before
  // being counted.
  drainEvents();
  EXPECT_EQ(continued, 2);
  EXPECT_EQ(host.written.size(), 1u);
}

} // namespace
} // namespace velmora::testing

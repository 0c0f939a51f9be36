// Retrying a failed save: one retry at a time, nothing on a read-only
// library or with no error standing, and "Changes saved" only when the save
// wrote everything and no error is left.
#include "StoreTestSupport.h"

#include "Velmora/store/StorageRecovery.h"

#include "core/storage/StorageSentences.h"
#include "tests/support/FullDiskVfs.h"

namespace velmora::testing {
namespace {

class StorageRecovery : public ::testing::Test {
protected:
  // A written library whose next save fails for want of room.
  AppStore& failedSave() {
    library.writeLibrary([&] {
      Archive archive;
      archive.collection = libraryWithThoughts({QStringLiteral("Kept")}, library.clock.now());
      return archive;
    }());
    AppStore& store = library.open();
    const QString thought = thoughtTitled(store.archive().collection, QStringLiteral("Kept"));
    disk.setRoom(0);
    commitBlockText(store, firstBlockOf(store.archive().collection, thought), QString(20000, u'x'));
    EXPECT_FALSE(await(store.saving().finishPendingSave()));
    EXPECT_TRUE(store.saving().error().has_value());
    return store;
  }

  void waitForRetry(StorageRecoveryController& recovery) {
    QElapsedTimer timer;
    timer.start();
    while (recovery.retrying() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(recovery.retrying());
  }

  FullDiskVfs disk{FullDiskVfs::kUnlimited}; // outlives the library's connections
  TemporaryLibrary library;
};

TEST_F(StorageRecovery, ARetryThatFailsKeepsTheErrorAndSaysNothing) {
  AppStore& store = failedSave();
  const std::optional<QString> error = store.saving().error();
  StorageRecoveryController recovery(store);
  // The save waits at its capture, so the retry is seen running.
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  recovery.retry();
  EXPECT_TRUE(recovery.retrying());
  ASSERT_TRUE(gate->awaitReached());
  gate->open();
  waitForRetry(recovery);
  EXPECT_EQ(store.saving().error(), error);
  EXPECT_EQ(store.interface().notice, std::nullopt);
}

TEST_F(StorageRecovery, TwoPressesRunOneSaveAndSuccessSaysChangesSaved) {
  AppStore& store = failedSave();
  disk.setRoom(FullDiskVfs::kUnlimited);
  StorageRecoveryController recovery(store);
  int started = 0;
  QObject::connect(&recovery, &StorageRecoveryController::retryingChanged, &recovery, [&](bool on) { started += on; });
  library.neighbours.clear();
  // Held at its capture, the first retry is still running at the second press.
  auto gate = std::make_shared<Gate>();
  library.neighbours.capture->gate = gate;
  recovery.retry();
  recovery.retry();
  ASSERT_TRUE(gate->awaitReached());
  gate->open();
  waitForRetry(recovery);
  EXPECT_EQ(started, 1);
  // One write: each successful one offers the day's backup once.
  EXPECT_EQ(library.neighbours.backupsOffered(false), 1);
  EXPECT_FALSE(store.saving().error().has_value());
  EXPECT_EQ(store.interface().notice, QStringLiteral("Changes saved"));
}

TEST_F(StorageRecovery, ASavedRetryWithAnotherErrorLeftSaysNothing) {
  AppStore& store = failedSave();
  disk.setRoom(FullDiskVfs::kUnlimited);
  // The writing is saved, but the sync capture fails and says so.
  library.neighbours.capture->fail = true;
  StorageRecoveryController recovery(store);
  recovery.retry();
  waitForRetry(recovery);
  EXPECT_FALSE(store.saving().needsSave());
  ASSERT_TRUE(store.saving().error().has_value());
  EXPECT_TRUE(store.saving().errorIsCaptureOnly());
  EXPECT_EQ(store.interface().notice, std::nullopt);
}

// Nobody presses the button: a failed save is tried again on a timer whose
// wait doubles after each failure, and once room is freed the next attempt
// saves and says so without any edit.
TEST_F(StorageRecovery, AFailedSaveIsRetriedOnATimerThatBacksOffUntilItSaves) {
  using namespace std::chrono_literals;
  AppStore& store = failedSave();
  StorageRecoveryController recovery(store);
  ASSERT_TRUE(recovery.retryDue());
  EXPECT_EQ(recovery.nextRetryWait(), StorageRecoveryController::kFirstRetry);
  library.neighbours.clear();
  auto attempts = [&] { return int(library.neighbours.capture->prepared); };

  std::chrono::milliseconds wait = StorageRecoveryController::kFirstRetry;
  for (int round = 0; round < 7; ++round) {
    const int before = attempts();
    library.delays.advance(wait - 1ms);
    EXPECT_EQ(attempts(), before) << "round " << round;
    library.delays.advance(1ms);
    waitForRetry(recovery);
    EXPECT_GT(attempts(), before) << "round " << round;
    EXPECT_TRUE(store.saving().error().has_value());
    ASSERT_TRUE(recovery.retryDue());
    wait = std::min(wait * 2, StorageRecoveryController::kLongestRetryWait);
    EXPECT_EQ(recovery.nextRetryWait(), wait);
  }
  EXPECT_EQ(wait, StorageRecoveryController::kLongestRetryWait);

  disk.setRoom(FullDiskVfs::kUnlimited);
  library.delays.advance(wait);
  waitForRetry(recovery);
  EXPECT_FALSE(store.saving().error().has_value());
  EXPECT_FALSE(store.saving().needsSave());
  EXPECT_EQ(store.interface().notice, QStringLiteral("Changes saved"));
  EXPECT_FALSE(recovery.retryDue());
  EXPECT_EQ(recovery.nextRetryWait(), StorageRecoveryController::kFirstRetry);
}

TEST_F(StorageRecovery, NothingToRetryOnAReadOnlyLibraryOrWithoutAnError) {
  library.writeDamagedLibrary();
  AppStore& readOnly = library.open();
  ASSERT_TRUE(readOnly.readOnly());
  ASSERT_TRUE(readOnly.saving().error().has_value());
  StorageRecoveryController recovery(readOnly);
  recovery.retry();
  EXPECT_FALSE(recovery.retrying());
  EXPECT_FALSE(recovery.retryDue());

  TemporaryLibrary other;
  other.writeLibrary(Archive{});
  AppStore& fine = other.open();
  ASSERT_FALSE(fine.saving().error().has_value());
  StorageRecoveryController idle(fine);
  idle.retry();
  EXPECT_FALSE(idle.retrying());

  // The store gone while a retry waits: the retry ends quietly.
  auto held = std::make_unique<StorageRecoveryController>(fine);
  other.close();
  held->retry();
  EXPECT_FALSE(held->retrying());
}

} // namespace
} // namespace velmora::testing

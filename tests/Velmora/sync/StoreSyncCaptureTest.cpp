// The store's saves through the real capture: an edit becomes exactly its
// keys pending in the library file, and a save without edits adds none.
#include "SyncTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/WorkspaceAvailability.h"
#include "Velmora/sync/SyncCaptureCache.h"

#include "Velmora/store/Preferences.h"
#include "core/history/EntryComputation.h"
#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

QCoreApplication& application() {
  // QCoreApplication keeps using argc and argv for as long as it lives, so they are static like
  // the application itself.
  static int argc = 1;
  static char name[] = "test_Velmora_sync";
  static char* argv[] = {name, nullptr};
  // Qt allows one application object at a time, so an instance made elsewhere in the same test
  // program is reused.
  static QCoreApplication* app =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

// Runs the event loop while waiting, so that results delivered through it can arrive, and gives up
// after 10 s. A timeout or a cancelled future yields T{}; for a bool that is false, so the
// caller's own expectation fails too.
template <class T>
T await(Pending<T> future) {
  QElapsedTimer timer;
  timer.start();
  while (!future.isFinished() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(future.isFinished()) << "future did not finish";
  return future.isFinished() && !future.isCanceled() ? future.result() : T{};
}

class CapturingNeighbours final : public velmora::testing::QuietNeighbours {
public:
  // The capture alone: the shell wraps it in the daily expiry (see
  // ShellNeighboursTest), which this test leaves out.
  std::unique_ptr<SyncCaptureSeam> makeSyncCapture() override { return std::make_unique<SyncCaptureCache>(); }
  ContentOperationsSeam& contentOperations() override { return content_; }

private:
  QuietWindowContent content_;
};

class StoreSyncCapture : public ::testing::Test {
protected:
  void SetUp() override {
    application();
    // Written before a store exists, so open() reads a library that is already synced and has
    // nothing pending.
    Archive fixture = syncedArchive(smallLibrary());
    fixture.activity = newActivityLedger(clock.now(), true);
    LibraryDisk writer;
    ASSERT_TRUE(writer.write(fixture, file()));
  }
  void TearDown() override {
    // The store goes first; events still queued are then run while the folder, clock and disk it
    // used are alive.
    store.reset();
    QCoreApplication::processEvents();
  }

  QString file() const { return dir.filePath(QStringLiteral("collection.sqlite")); }
  AppStore& open() {
    store = AppStore::create(StoreEnvironment{disk, preferences, clock, delays, neighbours},
                             LibraryOpening::read(dir.path(), disk, clock));
    return *store;
  }
  // Lets the debounced save run and waits for it.
  void save() {
    // Moves the manual clock, so the 250 ms pass without real waiting.
    delays.advance(250ms);
    EXPECT_TRUE(await(store->saving().flushAsync()));
  }
  // Reads the file afresh instead of asking the store, so the checks see what was really saved. A
  // failed read is reported and gives an empty replica.
  SyncReplica replicaOnDisk() {
    auto read = disk.read(file());
    EXPECT_TRUE(read && read->sync);
    return read && read->sync ? *read->sync : SyncReplica{};
  }
  void edit(const QString& blockID, const QString& text) {
    Archive next = store->archive();
    next.collection = withBlockText(next.collection, blockID, text);
    // The entry compares the store's collection, still unchanged here, with the edited copy, so it
    // has to be built before the commit moves that copy away.
    const HistoryEntry entry =
        historyEntryBetween(store->archive().collection, next.collection, QStringLiteral("Edit text"),
                            QStringLiteral("edit:b:") + blockID, clock.now());
    store->transactions().commit(std::move(next), entry);
  }

  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  CapturingNeighbours neighbours;
  LibraryDisk disk;
  // Declared last and so destroyed first, before the members it was created from, even if
  // TearDown() did not get to reset it.
  std::unique_ptr<AppStore> store;
};

TEST_F(StoreSyncCapture, AnEditLeavesExactlyItsKeysPendingAndAnIdleSaveAddsNone) {
  open();
  const SyncReplica before = replicaOnDisk();
  ASSERT_TRUE(before.pending.empty());

  edit(QStringLiteral("B1"), QStringLiteral("Typed"));
  save();
  const SyncReplica afterEdit = replicaOnDisk();
  EXPECT_EQ(afterEdit.pending, (SyncKeySet{QStringLiteral("block:B1")}));
  // One edit is one capture: a second capture on the way to the disk would make this + 2.
  EXPECT_EQ(afterEdit.counter, before.counter + 1);
  // The baseline must hold the block as it reads after the edit, in the same encoding the
  // projection gives.
  EXPECT_EQ(afterEdit.baseline.value(QStringLiteral("block:B1")),
            SyncProjection::encode(*store->archive().collection.blocks.find(QStringLiteral("B1"))).value());
  EXPECT_EQ(store->archive().sync, afterEdit) << "the store took the captured replica back";

  // Asks for a save with nothing changed. Comparing the whole replica afterwards would also show a
  // counter that moved without a new key.
  store->saving().schedule();
  save();
  EXPECT_EQ(replicaOnDisk(), afterEdit);
}

} // namespace
} // namespace velmora::testing

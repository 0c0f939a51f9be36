#pragma once
// A headless store over a library file with a sync replica, for the sync
// engine's tests: its own folder, preferences, manual clock and delays, and
// a sync controller made on demand over a transport the test chooses.

#include "SyncTestLoop.h"
#include "SyncTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/LibraryOpening.h"
#include "Velmora/store/StoreNeighbours.h"
#include "Velmora/store/WorkspaceAvailability.h"
#include "Velmora/sync/SyncCaptureCache.h"
#include "Velmora/sync/SyncController.h"

#include "Velmora/store/Preferences.h"
#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/history/EntryComputation.h"
#include "core/storage/LibraryDisk.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {

// Counts how often the history screen was reset.
class PresentationCountingActivity final : public QuietActivity {
public:
  void resetPresentation(AppStore&) override { ++resets; }
  int resets = 0;
};

class SyncEngineNeighbours final : public velmora::testing::QuietNeighbours {
public:
  std::unique_ptr<SyncCaptureSeam> makeSyncCapture() override { return std::make_unique<SyncCaptureCache>(); }
  ContentOperationsSeam& contentOperations() override { return content_; }
  ActivitySeam& activity() override { return presentation; }

  PresentationCountingActivity presentation;

private:
  QuietWindowContent content_;
};

// One device: a library folder with its store, opened from `fixture`.
class SyncDevice {
public:
  explicit SyncDevice(const Archive& fixture, const QString& peer = QStringLiteral("peer")) {
    syncTestApplication();
    Archive archive = fixture;
    if (!archive.activity) archive.activity = newActivityLedger(clock.now(), true);
    {
      // Its lock on the folder goes with it, before the store opens.
      LibraryDisk writer;
      EXPECT_TRUE(writer.write(archive, file()));
    }
    preferences.setValue(QStringLiteral("syncReplicaID"), peer);
    store = AppStore::create(StoreEnvironment{disk, preferences, clock, delays, neighbours},
                             LibraryOpening::read(dir.path(), disk, clock));
  }
  ~SyncDevice() {
    controller.reset();
    store.reset();
    QCoreApplication::processEvents();
  }

  QString file() const { return dir.filePath(QStringLiteral("collection.sqlite")); }

  SyncController& makeController(SyncController::TransportFactory factory,
                                 QUrl server = QUrl(QStringLiteral("https://sync.example")),
                                 std::vector<QUrl> previous = {}) {
    controller = std::make_unique<SyncController>(SyncController::Environment{
        *store, disk, delays, credentials, SyncServiceEndpoint(server, previous), std::move(factory),
        [this] { return composing; }, [this] { return delays.elapsed(); }});
    return *controller;
  }

  // An edit of a block's text, filed as the editor files one.
  void edit(const QString& blockID, const QString& text) {
    Archive next = store->archive();
    next.collection = withBlockText(next.collection, blockID, text);
    const HistoryEntry entry =
        historyEntryBetween(store->archive().collection, next.collection, QStringLiteral("Edit text"),
                            QStringLiteral("edit:b:") + blockID, clock.now());
    store->transactions().commit(std::move(next), entry);
  }
  // Lets the debounced save run and waits for it.
  bool save() {
    delays.advance(std::chrono::milliseconds(250));
    return awaitResult(store->saving().flushAsync());
  }
  QString text(const QString& blockID) const {
    const Block* block = store->archive().collection.blocks.find(blockID);
    return block ? block->text : QString();
  }
  std::optional<Archive> onDisk() {
    auto read = disk.read(file());
    if (!read) return std::nullopt;
    return *read;
  }
  bool tick() {
    if (!controller) return false;
    Pending<void> pass = controller->tickNow();
    return runUntil([&] { return pass.isFinished(); });
  }

  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  SyncEngineNeighbours neighbours;
  LibraryDisk disk;
  std::shared_ptr<MemorySyncCredentialStore> credentials = std::make_shared<MemorySyncCredentialStore>();
  bool composing = false;
  std::unique_ptr<AppStore> store;
  std::unique_ptr<SyncController> controller;
};

inline SyncCredential syncEngineCredential(const QUrl& server, const QString& token = QStringLiteral("token")) {
  return {server.toString(), testBinding().accountID, QStringLiteral("device"), token, std::nullopt};
}

} // namespace velmora::testing

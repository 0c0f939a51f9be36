#pragma once
// For the application's benchmarks: a store opened over a library written to
// a folder, as the application opens it, and neighbours that note when an
// immediate save takes its snapshot and when it has written.
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/store/OpenEditors.h"
#include "Velmora/store/StoreSeams.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/Preferences.h"
#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace velmora {

// Writes `archive` as the library of `folder` and opens a store over it the
// way the application does; aborts when either fails or the store is read-only.
inline std::unique_ptr<AppStore> openBenchStore(const QString& folder, const Archive& archive,
                                                const StoreEnvironment& environment) {
  {
    LibraryDisk writer;
    if (!writer.write(archive, QDir(folder).filePath(QStringLiteral("collection.sqlite")))) std::abort();
  }
  std::unique_ptr<AppStore> store =
      AppStore::create(environment, LibraryOpening::read(folder, environment.disk, environment.clock));
  if (store->readOnly()) std::abort();
  return store;
}

struct SaveMarks {
  std::chrono::steady_clock::time_point snapshot;
  std::chrono::steady_clock::time_point written;
};

class MarkingBackups final : public velmora::testing::QuietBackups {
public:
  explicit MarkingBackups(SaveMarks& marks) : marks_(marks) {}
  void backupInBackground(AppStore&, const Archive&, bool) override {
    marks_.written = std::chrono::steady_clock::now();
  }

private:
  SaveMarks& marks_;
};

class MarkingEditor final : public velmora::testing::QuietEditor {
public:
  explicit MarkingEditor(SaveMarks& marks) : marks_(marks) {}
  void captureReadingPosition(bool) override { marks_.snapshot = std::chrono::steady_clock::now(); }

private:
  SaveMarks& marks_;
};

class MarkingNeighbours final : public velmora::testing::QuietNeighbours {
public:
  explicit MarkingNeighbours(SaveMarks& marks) : backups_(marks) {}
  BackupSeam& backups() override { return backups_; }

private:
  MarkingBackups backups_;
};

// A store on manual time over a library in a temporary folder, whose
// neighbours mark when an immediate save takes its snapshot and when it has
// written. A benchmark's fixture derives from it and calls open().
struct MarkedBenchStore {
  QTemporaryDir dir;
  Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
  ManualClock clock{Timestamp{800000000}};
  ManualDelayedCalls delays{&clock};
  SaveMarks marks;
  MarkingNeighbours neighbours{marks};
  MarkingEditor editor{marks};
  std::unique_ptr<LibraryDisk> disk;
  std::unique_ptr<AppStore> store;

  MarkedBenchStore() = default;
  MarkedBenchStore(const MarkedBenchStore&) = delete;
  MarkedBenchStore& operator=(const MarkedBenchStore&) = delete;

  // Opens the store over `archive` with a fresh activity ledger.
  void open(Archive archive) {
    archive.activity = ActivityLedger{ActivityPolicy::fresh(clock.now(), true), std::nullopt, {}};
    disk = std::make_unique<LibraryDisk>();
    store = openBenchStore(dir.path(), archive, StoreEnvironment{*disk, preferences, clock, delays, neighbours});
    store->editors().add(&editor);
  }

  ~MarkedBenchStore() {
    if (store) store->editors().remove(&editor);
    store.reset();
    QCoreApplication::processEvents();
  }
};

} // namespace velmora

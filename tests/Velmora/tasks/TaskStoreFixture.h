#pragma once
// A store over a temporary library whose task list is the real session,
// reading days in Berlin in British English on a manual clock.

#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"
#include "Velmora/tasks/TaskListSession.h"
#include "tests/support/QuietNeighbours.h"

#include "core/storage/Archive.h"
#include "core/storage/LibraryDisk.h"

#include "Velmora/store/LibraryOpening.h"

#include "Velmora/store/Preferences.h"
#include "core/tasks/TaskCatalog.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

inline DateEnvironment berlinDates(const Clock& clock) {
  return DateEnvironment{&clock, QStringLiteral("Europe/Berlin"), QLocale(QStringLiteral("en_GB"))};
}

// Runs queued calls without waiting.
inline void drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class TaskNeighbours final : public velmora::testing::QuietNeighbours {
public:
  TaskNeighbours(const Clock& clock, DelayedCalls& delays) : clock_(clock), delays_(delays) {}
  std::unique_ptr<TaskListSeam> makeTaskListSession() override {
    return std::make_unique<TaskListSession>(berlinDates(clock_), delays_);
  }

private:
  const Clock& clock_;
  DelayedCalls& delays_;
};

// 12:00 on 15 October 2025 in Berlin.
class TaskLibrary {
public:
  TaskLibrary()
      : clock(Timestamp::fromUnixSeconds(1760522400.0)),
        preferences_(std::make_unique<Preferences>(dir_.filePath(QStringLiteral("preferences.ini")))),
        disk_(std::make_unique<LibraryDisk>()) {}
  ~TaskLibrary() {
    store_.reset();
    drain();
  }

  ManualClock clock;
  ManualDelayedCalls delays{&clock};
  TaskNeighbours neighbours{clock, delays};
  Preferences& preferences() { return *preferences_; }

  void write(const Archive& archive) {
    LibraryDisk writer;
    auto written = writer.write(archive, dir_.filePath(QStringLiteral("collection.sqlite")));
    ASSERT_TRUE(written.has_value());
  }
  AppStore& open() {
    store_ = AppStore::create(StoreEnvironment{*disk_, *preferences_, clock, delays, neighbours},
                              LibraryOpening::read(dir_.path(), *disk_, clock));
    return *store_;
  }
  AppStore& store() { return *store_; }
  TaskListSession& session() { return static_cast<TaskListSession&>(store_->taskSession()); }
  // Prepares the rows from the library as it stands, as the task screen does.
  void prepareRows() {
    session().accept(TaskCatalog::records(store_->archive().collection), store_->revisions().collection);
  }

private:
  QTemporaryDir dir_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<LibraryDisk> disk_;
  std::unique_ptr<AppStore> store_;
};

} // namespace velmora::testing

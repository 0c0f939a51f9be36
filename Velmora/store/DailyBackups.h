#pragma once
// The daily backup: one JSON copy of the library per UTC day in the folder
// stored under "backupFolder" ("Velmora-YYYY-MM-DD.json", attachments in
// "Attachments" beside it). A day's file is rewritten at most once per 300 s,
// counted from the start of the previous backup to the same file; requests in
// between only replace the pending snapshot, which a timer (or the end of the
// running backup) writes later. A new day or a new folder is written at once.
//
// Runs on the GUI thread; the writing happens on LibraryDisk's backup queue.
// The store is held weakly: a backup that ends after its store went away
// changes nothing. A failure sets the store's notice to "Backup unavailable: "
// and the reason; referenced attachments that could not be found do not stop
// the backup and are reported by count in the notice, unless the notice is
// a restore's naming the same count of files its backup lacked. Neither
// replaces a notice that still offers an action (Undo, Open, Show folder).

#include "Velmora/store/StoreSeams.h"

#ifndef Q_MOC_RUN
#include "Velmora/store/DelayedCalls.h"

#include "core/foundation/Timestamp.h"
#endif

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class LibraryDisk;

class DailyBackups final : public BackupSeam {
public:
  static constexpr std::chrono::seconds kPacing{300};

  DailyBackups(LibraryDisk& disk, DelayedCalls& delays);
  ~DailyBackups() override;

  void backupInBackground(AppStore& store, const Archive& archive, bool newDayOnly) override;

  // "Velmora-" + the UTC date of `now` + ".json".
  static QString fileName(Timestamp now);
  // The notice shown when a backup was written without some attachments.
  static QString missingAttachmentsNotice(int missing);

  bool writing() const;
  bool waiting() const;
  bool hasPendingSnapshot() const;

private:
  struct State;
  static void request(const std::shared_ptr<State>& state, AppStore& store, const Archive& archive, bool newDayOnly);
  std::shared_ptr<State> state_;
};

} // namespace velmora

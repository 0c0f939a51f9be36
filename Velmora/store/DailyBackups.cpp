// Pacing of the daily backup; the file itself is written by LibraryDisk.
#include "Velmora/store/DailyBackups.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/BackupRestore.h"
#include "Velmora/store/NoticeOffers.h"
#include "Velmora/store/PreferenceKeys.h"
#include "Velmora/store/PreferenceValues.h"

#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace velmora {

// Held by shared_ptr while the timer and disk callbacks keep weak ones, so either may fire after
// DailyBackups is gone and do nothing.
struct DailyBackups::State {
  LibraryDisk& disk;
  DelayedCalls& delays;
  bool backupRunning = false;
  std::unique_ptr<DelayedCall> backupDue;
  // The address and start time of the last write, failed ones included.
  std::optional<std::pair<QString, Timestamp>> lastBackup;
  // The newest archive not yet written; a later request replaces it, so snapshots do not queue up.
  std::optional<Archive> pendingSnapshot;
  QPointer<AppStore> store;
};

DailyBackups::DailyBackups(LibraryDisk& disk, DelayedCalls& delays)
    : state_(std::make_shared<State>(State{disk, delays, false, nullptr, std::nullopt, std::nullopt, nullptr})) {}

DailyBackups::~DailyBackups() = default;

// The day is the UTC one, the first ten characters of the ISO text: 23:30 in UTC-5 is 04:30 UTC,
// so the name carries the next day.
QString DailyBackups::fileName(Timestamp now) {
  const QString day = now.toDateTime().toUTC().toString(Qt::ISODate).left(10);
  return QStringLiteral("Velmora-") + day + QStringLiteral(".json");
}

QString DailyBackups::missingAttachmentsNotice(int missing) {
  if (missing == 1) return QStringLiteral("Backup saved, but 1 attachment wasn’t found and isn’t in it.");
  return QStringLiteral("Backup saved, but %1 attachments weren’t found and aren’t in it.").arg(missing);
}

bool DailyBackups::writing() const {
  return state_->backupRunning;
}
bool DailyBackups::waiting() const {
  return state_->backupDue != nullptr;
}
// Can be true without waiting(): during a write the snapshot is held and no timer is set.
bool DailyBackups::hasPendingSnapshot() const {
  return state_->pendingSnapshot.has_value();
}

void DailyBackups::backupInBackground(AppStore& store, const Archive& archive, bool newDayOnly) {
  request(state_, store, archive, newDayOnly);
}

void DailyBackups::request(const std::shared_ptr<State>& state, AppStore& store, const Archive& archive,
                           bool newDayOnly) {
  state->store = &store;
  const std::optional<QString> folder = preferenceString(store.preferences(), preferenceKeys::backupFolder);
  if (!folder || folder->isEmpty()) {
    // Without a folder the held snapshot goes too, so a timer still due finds nothing to write.
    state->pendingSnapshot.reset();
    return;
  }
  const Timestamp now = store.clock().now();
  const QString address = QDir(*folder).filePath(fileName(now));
  // The file's existence marks the day as done, which also holds across restarts.
  if (newDayOnly && QFileInfo::exists(address)) return;

  state->pendingSnapshot = archive;
  // The completion handler picks the snapshot up, so two writes never overlap.
  if (state->backupRunning) return;

  // Pacing applies per address: a new day or another folder is written at once.
  if (state->lastBackup && state->lastBackup->first == address &&
      now.secondsSince(state->lastBackup->second) < double(kPacing.count())) {
    if (state->backupDue) return;
    const double remaining = double(kPacing.count()) - now.secondsSince(state->lastBackup->second);
    // Rounded up to whole milliseconds, 2.0004 s becoming 2001 ms, so the call is not asked for
    // while a fraction of the pacing is left.
    const auto delay = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(remaining * 1000)));
    std::weak_ptr<State> weak = state;
    state->backupDue = state->delays.after(delay, [weak] {
      const std::shared_ptr<State> alive = weak.lock();
      if (!alive || !alive->store) return;
      // Keep the handle alive until this call returns; it is ours.
      std::unique_ptr<DelayedCall> self = std::move(alive->backupDue);
      if (alive->pendingSnapshot) {
        // A copy, because request() clears pendingSnapshot before it hands the archive to the
        // disk.
        const Archive snapshot = *alive->pendingSnapshot;
        request(alive, *alive->store, snapshot, false);
      }
    });
    return;
  }

  state->backupDue.reset();
  state->pendingSnapshot.reset();
  state->lastBackup = std::pair{address, now};
  state->backupRunning = true;

  std::optional<WritingAssetStore> assets;
  // Attachments are looked for beside the library file; a store with no file is backed up without
  // an attachment store.
  if (!store.file().isEmpty())
    assets = WritingAssetStore(QFileInfo(store.file()).absoluteDir().filePath(QStringLiteral("Attachments")));

  std::weak_ptr<State> weak = state;
  state->disk.enqueueBackup(archive, address, std::move(assets), [weak](StorageResult<BackupReport> result) {
    // Back to the GUI thread; the state may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, result = std::move(result)] {
          const std::shared_ptr<State> alive = weak.lock();
          if (!alive) return;
          // Cleared before the store check and the follow-up request, which would otherwise stop
          // at the running check.
          alive->backupRunning = false;
          if (!alive->store) return;
          AppStore& owner = *alive->store;
          std::optional<QString> notice;
          if (!result)
            notice = QStringLiteral("Backup unavailable: ") + result.error().description();
          else if (const int missing = static_cast<int>(result->missingAttachments.size());
                   missing > 0 && owner.interface().notice != restoredWithoutAttachmentsNotice(missing))
            // Right after a restore the backup lacks the files the restore
            // has just named; its sentence stays to be read.
            notice = missingAttachmentsNotice(missing);
          // A notice that offers an Undo or an Open stays until it is used.
          if (notice) showPassingNotice(owner, *notice);
          if (alive->pendingSnapshot) {
            const Archive snapshot = *alive->pendingSnapshot;
            // For the same address and within the pacing, this sets the timer rather than writing
            // again.
            request(alive, owner, snapshot, false);
          }
        },
        Qt::QueuedConnection);
  });
}

} // namespace velmora

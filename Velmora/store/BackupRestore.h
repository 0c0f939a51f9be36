#pragma once
// Restore from a backup: replacing the whole library with a JSON backup file
// and the attachments stored beside it.
//
// BackupRestoreController runs the dialogue (choose a file, read it on
// LibraryDisk's backup queue, confirm, copy the backup's attachments into the
// library's store off the GUI thread, commit) and reports a failure in
// `error()`. Each restore has an operation id; results of a cancelled or
// superseded restore are dropped. Cancelling is honoured only while the file
// is read.
//
// A backup written while attachments were missing (the backup counts them in
// its notice) still restores: those blocks come back as media blocks waiting
// for their files, and a notice says how many there are.
//
// The commit holds the store's saving (the store is read-only meanwhile, and
// a quit waits for it as for any pending save), prepares the sync capture off
// the GUI thread, then has LibraryDisk's writer queue write a safety copy
// "before-restore-<UUID>.json" beside the library file (when it opened
// normally; the damaged-file replacement sets an unreadable one aside) and
// the restored library, and only then installs it in memory. Any failure
// before the install leaves the store as it was. The library keeps its sync
// identity: the current sync replica and the activity-sync replica that
// belongs to it both replace the backup's, so the restored library never
// carries a replica bound to another identity.
//
// restoreArchive() swaps the in-memory library and resets the interface
// state that belonged to the old one. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#ifndef Q_MOC_RUN
#include "core/foundation/Pending.h"
#include "core/storage/Archive.h"
#include "core/storage/TaskQueue.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AppStore;
class LibraryDisk;
class NavigationHistory;
class SyncCaptureSeam;

// The questions of a restore; the shell shows them, tests answer them. Each
// returns at once and answers when the question closes.
class RestorePresenter {
public:
  virtual ~RestorePresenter() = default;
  // Gives the chosen backup file, or none when the panel was dismissed.
  virtual void chooseFile(std::function<void(std::optional<QString>)> chosen) = 0;
  // Tells whether the user chose "Restore backup".
  virtual void confirm(const QString& filename, bool synced, bool recovery, std::function<void(bool)> answered) = 0;
};

QString restoreConfirmationDetail(const QString& filename, bool synced, bool recovery);
QString restoreFailureMessage(const QString& description);
// The notice after a restore whose backup lacked `missing` attachments (at
// least one): their blocks came back without their files.
QString restoredWithoutAttachmentsNotice(int missing);

// How many referenced attachments the backup lacked, or the failure.
using RestoreResult = std::expected<int, QString>;

void restoreArchive(AppStore& store, Archive archive, bool preservingSync, NavigationHistory* navigation = nullptr);

class BackupRestoreController final : public QObject {
  Q_OBJECT

public:
  enum class Phase { idle, choosing, reading, confirming, restoring };

  using Read = std::function<Pending<std::expected<Archive, QString>>(QString file)>;

  BackupRestoreController(AppStore& store, LibraryDisk& disk, RestorePresenter& presenter,
                          NavigationHistory* navigation = nullptr, QObject* parent = nullptr);
  ~BackupRestoreController() override;

  Phase phase() const { return phase_; }
  const std::optional<QString>& error() const { return error_; }
  // The default reads with LibraryDisk on its backup queue.
  void setRead(Read read) { read_ = std::move(read); }

  void choose();
  void cancelUnconfirmed();

Q_SIGNALS:
  void changed();

private:
  void setPhase(Phase phase);
  void fail(const QString& id, const QString& description);
  void close(const QString& id);
  void read(const std::optional<QString>& file);
  void confirmAndRestore(const QString& id, const QString& file, Archive archive);
  void restore(const QString& id, const QString& file, Archive archive);
  void commit(const QString& id, Archive archive, int missingAttachments);
  void install(const QString& id, const Archive& prepared, std::shared_ptr<SyncCaptureSeam> capture,
               int missingAttachments);

  QPointer<AppStore> store_;
  LibraryDisk& disk_;
  RestorePresenter& presenter_;
  NavigationHistory* navigation_;
  Phase phase_ = Phase::idle;
  std::optional<QString> error_;
  std::optional<QString> operationID_;
  Read read_;
  // Attachment copies and the sync capture of a restore; declared last so it
  // finishes its work first when the controller goes.
  TaskQueue work_{1};
};

} // namespace velmora

#pragma once
// Restore from a backup: replacing the whole library with a JSON backup file
// and the attachments stored beside it.
//
// BackupRestoreController runs the dialogue (choose a file, read it off the
// GUI thread, confirm, copy the backup's attachments into the library's
// store, commit) and reports a failure in `error()`. Each restore has an
// operation id; results of a cancelled or superseded restore are dropped.
// Cancelling is honoured only while the file is read.
//
// commitBackupRestore() secures the current library first (a safety copy
// "before-restore-<UUID>.json" beside the library file when it opened
// normally; the damaged-file replacement sets an unreadable one aside), then
// writes the restored library to the library file and only then installs it
// in memory. Any failure before the install leaves the store unchanged.
// The library keeps its sync identity: the current sync replica and the
// activity-sync replica that belongs to it both replace the backup's, so the
// restored library never carries a replica bound to another identity.
//
// restoreArchive() swaps the in-memory library and resets the interface
// state that belonged to the old one. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>

#ifndef Q_MOC_RUN
#include "Velmora/store/NavigationHistory.h"

#include "core/storage/Archive.h"
#include "core/storage/WritingAssetStore.h"
#endif

#include <QFuture>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AppStore;

// The modal questions of a restore; tests answer them.
class RestorePresenter {
public:
  virtual ~RestorePresenter() = default;
  // The chosen backup file, or none when the panel was dismissed.
  virtual std::optional<QString> chooseFile() = 0;
  // True only when the user chose "Restore backup".
  virtual bool confirm(const QString& filename, bool synced, bool recovery) = 0;
};

// The file dialog ("Choose backup", JSON files only) and the confirmation
// alert ("Replace this library?", buttons "Cancel" then "Restore backup").
class DialogRestorePresenter final : public RestorePresenter {
public:
  std::optional<QString> chooseFile() override;
  bool confirm(const QString& filename, bool synced, bool recovery) override;
};

QString restoreConfirmationDetail(const QString& filename, bool synced, bool recovery);
QString restoreFailureMessage(const QString& description);

using RestoreResult = std::expected<void, QString>;

// Returns the safety copy's path (none when the store was read-only) or the
// failure's description.
std::expected<std::optional<QString>, QString> commitBackupRestore(AppStore& store, const Archive& archive,
                                                                   NavigationHistory* navigation = nullptr);
void restoreArchive(AppStore& store, Archive archive, bool preservingSync, NavigationHistory* navigation = nullptr);

class BackupRestoreController final : public QObject {
  Q_OBJECT

public:
  enum class Phase { idle, choosing, reading, confirming, restoring };

  using Read = std::function<QFuture<std::expected<Archive, QString>>(QString file)>;
  using PrepareAssets = std::function<QFuture<RestoreResult>(Archive archive, WritingAssetStore destination,
                                                            WritingAssetStore source)>;

  // The defaults read with the store's LibraryDisk and copy attachments on a
  // thread of their own.
  BackupRestoreController(AppStore& store, RestorePresenter& presenter, NavigationHistory* navigation = nullptr,
                          QObject* parent = nullptr);

  Phase phase() const { return phase_; }
  const std::optional<QString>& error() const { return error_; }
  void setRead(Read read) { read_ = std::move(read); }
  void setPrepareAssets(PrepareAssets prepare) { prepare_ = std::move(prepare); }

  void choose();
  void cancelUnconfirmed();

Q_SIGNALS:
  void changed();

private:
  void setPhase(Phase phase);
  void fail(const QString& id, const QString& description);
  void close(const QString& id);
  void confirmAndRestore(const QString& id, const QString& file, Archive archive);

  QPointer<AppStore> store_;
  RestorePresenter& presenter_;
  NavigationHistory* navigation_;
  Phase phase_ = Phase::idle;
  std::optional<QString> error_;
  std::optional<QString> operationID_;
  Read read_;
  PrepareAssets prepare_;
};

} // namespace velmora

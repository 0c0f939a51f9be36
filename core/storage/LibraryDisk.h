#pragma once
// File-level access to a library: reading and writing an Archive, the save
// queue, the damaged-file replacement, backups and the migration of a JSON
// library. One LibraryDisk per process (the application owns it); it holds
// the writer queue, the backup queue, the decode workers and, on the writer
// queue only, the live database: the one connection that read the library
// and stays open so every save writes only what changed.
//
// Format by extension: exactly "sqlite" (case-sensitive) is a library
// database; anything else is one JSON document (keys sorted, compact).
//
// - read(): "sqlite" runs on the writer queue through the live database
//   (never creating a file); JSON is read on the calling thread. A library
//   of a collection version other than 1 or 2 is a corrupt file.
// - write(), replaceDamaged(), migrateJSON() block until the writer queue has
//   run them (after saves enqueued before); never call them from a
//   completion. enqueue() returns at once and calls its completion exactly
//   once, on the writer queue, in submission order.
// - A library file whose last read in this process failed (while the file
//   exists) is never overwritten by an ordinary write: write() and enqueue()
//   refuse with unreadableFile until a read succeeds or replaceDamaged()
//   (or enqueue with replacingDamagedFile) installs a verified database.
// - The library folder is locked (a lock file) before a database there is
//   opened; another instance holding it gets libraryInUse. A lock file that
//   can't be written is reported as the disk's or the permissions' error
//   (posix ENOSPC or EACCES). Taking the lock removes the temporary
//   databases an interrupted run left there (LeftoverFiles.h).
// - A library database that does not exist yet is created the way a
//   migration is: built and verified under ".library-create-<UUID>.sqlite",
//   synced, and renamed into place without replacing anything, so a kill or
//   a full disk never leaves a half-made library under the library's name
//   (LibraryCreation.cpp).
// - readForOpening() is the reading at launch (LibraryOpeningRead.cpp): a
//   file that holds no library at all (an interrupted first save of an
//   older version) is set aside as "unreadable-before-restore-<UUID>.sqlite"
//   with its side files, never deleted; a library that can be read but not
//   written (file, folder or lock, another instance's lock included) is
//   read and reported as read-only; a
//   damaged one comes with what can be read of it and the damage named.
// - replaceDamaged(): builds ".library-restore-<UUID>.sqlite" beside the
//   library, verifies it by reading it back, keeps the old file as
//   "unreadable-before-restore-<UUID>.sqlite" (side files moved with it) and
//   renames the new one into place.
// - enqueueBackup(): on the backup queue, copies the referenced attachments
//   that exist into "Attachments" beside the backup file and writes the JSON
//   document; attachments found nowhere are counted in the report, never a
//   reason to skip the backup.
//
// The destructor runs every queued task first.

#include "core/storage/Archive.h"
#include "core/storage/LibraryDatabase.h"
#include "core/storage/StorageError.h"
#include "core/storage/TaskQueue.h"
#include "core/storage/WritingAssetStore.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <utility>
#include <vector>

class QLockFile;

namespace velmora {

// What a backup wrote besides the JSON document.
struct BackupReport {
  int attachmentsCopied = 0;
  // Referenced attachments that neither the backup's folder nor the
  // library's held (or whose library copy no longer matched its id).
  std::vector<WritingMedia> missingAttachments;

  friend bool operator==(const BackupReport&, const BackupReport&) = default;
};

class LibraryDisk {
public:
  using Completion = std::move_only_function<void(StorageResult<void>)>;
  using BackupCompletion = std::move_only_function<void(StorageResult<BackupReport>)>;
  using ReadCompletion = std::move_only_function<void(StorageResult<Archive>)>;

  LibraryDisk();
  ~LibraryDisk();
  LibraryDisk(const LibraryDisk&) = delete;
  LibraryDisk& operator=(const LibraryDisk&) = delete;

  StorageResult<Archive> read(const QString& file);
  StorageResult<void> write(const Archive& archive, const QString& file);
  void enqueue(Archive archive, QString file, bool replacingDamagedFile, Completion completion);
  StorageResult<void> replaceDamaged(const Archive& archive, const QString& file);
  void enqueueBackup(Archive archive, QString backupFile, std::optional<WritingAssetStore> assets,
                     BackupCompletion completion);
  // read() on the backup queue (a file chosen for a restore); the completion
  // runs there.
  void enqueueRead(QString file, ReadCompletion completion);
  // A restore's writes, on the writer queue after the saves enqueued before:
  // the safety copy (when given) as written by write(), then the library file
  // (through replaceDamaged() when `replacingDamagedFile`). Nothing of the
  // library file is touched when the safety copy fails. The completion runs
  // on the writer queue.
  void enqueueRestore(Archive archive, QString file, bool replacingDamagedFile,
                      std::optional<std::pair<Archive, QString>> safetyCopy, Completion completion);
  // Defined in LibraryMigration.cpp.
  StorageResult<Archive> migrateJSON(const QString& from, const QString& to);

  // What the reading at launch found.
  struct OpeningRead {
    // The library read; none when the file held no library and was set aside.
    std::optional<Archive> archive;
    // Where such a leftover went: "unreadable-before-restore-<UUID>.sqlite"
    // beside it (the file name only).
    QString keptAsideAs;
    // The library was read but can't be saved: why it opens read-only.
    std::optional<StorageError> readOnlyBecause;
    // View-state records that fell back to their defaults ("meta/session").
    std::vector<QString> defaultedRecords;
    // The file is damaged: the archive is what could be read of it, and
    // these records couldn't be (LibraryDatabase::damagedRecords()). It must
    // open read-only; nothing writes over it but a restore.
    std::vector<QString> damagedRecords;
  };
  // Defined in LibraryOpeningRead.cpp. Fails like read() otherwise. Once
  // `abandoned` asks to stop, the read stops and fails as abandoned, and
  // nothing is done to the file (no salvage, nothing set aside).
  StorageResult<OpeningRead> readForOpening(const QString& file, std::stop_token abandoned = {});
  // Takes the lock of an existing library folder (removing leftovers); a
  // folder that does not exist is left alone. Defined there too.
  StorageResult<void> claimFolder(const QString& folder);

  // The JSON form of a library file (no queue, no lock).
  static StorageResult<Archive> readJSON(const QString& file);
  static StorageResult<void> writeJSON(const Archive& archive, const QString& file);
  static bool isDatabaseFile(const QString& file);

  // Rows the live database has inserted, updated or deleted since it was
  // opened, or none when no database is open (how much the saves wrote).
  std::optional<std::int64_t> liveRowsChanged();

  // The name of the lock file taken in a library folder.
  static QString lockFileName() { return QStringLiteral(".velmora-library.lock"); }

private:
  // Writer-queue work.
  StorageResult<LibraryDatabase*> liveDatabase(const QString& file, bool create);
  StorageResult<void> writeNow(const Archive& archive, const QString& file);
  StorageResult<void> replaceDamagedNow(const Archive& archive, const QString& file);
  StorageResult<Archive> migrateNow(const QString& from, const QString& to);
  StorageResult<void> createNow(const Archive& archive, const QString& file);
  StorageResult<QString> setAsideNow(const QString& file);
  StorageResult<void> lockFolderOf(const QString& file);
  void closeLiveDatabase(const QString& file);
  // Reads a file just written through the live database.
  StorageResult<void> readThroughLiveDatabase(const QString& path);

  // Which files failed their last read; read on any thread (JSON reads run on
  // the caller's), so guarded.
  void noteRead(const QString& file, bool succeeded);
  bool isUnreadable(const QString& file) const;

  static StorageResult<BackupReport> writeBackup(const Archive& archive, const QString& backupFile,
                                                 const std::optional<WritingAssetStore>& assets);

  // Owned by the writer queue.
  std::unique_ptr<LibraryDatabase> live_;
  std::map<QString, std::unique_ptr<QLockFile>> locks_;

  mutable std::mutex unreadableMutex_;
  std::set<QString> unreadable_;

  // Declared last so they stop first, while the state above still exists;
  // the writer's tasks use the decoders, so those stop after it.
  TaskQueue decoders_;
  TaskQueue backups_;
  TaskQueue writer_;
};

} // namespace velmora

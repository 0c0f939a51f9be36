#include "core/storage/LibraryDisk.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"
#include "core/foundation/PrivateFiles.h"
#include "core/storage/JsonDeviceSink.h"
#include "core/storage/LeftoverFiles.h"
#include "core/storage/LibraryMigration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

// Below this much free space a lock file that couldn't be written counts as
// a full disk.
constexpr qint64 kLockFileRoom = 64 * 1024;

QString normalized(const QString& file) {
  return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

StorageError fileError(const QString& what, const QString& path) {
  return StorageError::fileSystem(QStringLiteral("%1 \u201c%2\u201d.").arg(what, path));
}

void closeToOthers(const QString& folder) {
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if (info.st_uid != ::getuid() || (info.st_mode & 077) == 0) return;
  [[maybe_unused]] const auto closed = PrivateFiles::restrict(folder, info.st_mode & ~mode_t(077));
}

StorageError assetError(const WritingAssetError& error) {
  return StorageError::fileSystem(error.message, error.code);
}

} // namespace

LibraryDisk::LibraryDisk() : decoders_(readWorkerCount()), backups_(1), writer_(1) {}

LibraryDisk::~LibraryDisk() = default;

bool LibraryDisk::isDatabaseFile(const QString& file) {
  return QFileInfo(file).suffix() == QStringLiteral("sqlite");
}

// ---- JSON documents ----

StorageResult<Archive> LibraryDisk::readJSON(const QString& file) {
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return std::unexpected(StorageError::fileSystem(input.errorString()));
  const QByteArray bytes = input.readAll();
  if (input.error() != QFileDevice::NoError) return std::unexpected(StorageError::fileSystem(input.errorString()));
  // Editors on some systems start UTF-8 with a byte-order mark; it is no part
  // of the document.
  QByteArrayView document(bytes);
  if (document.startsWith("\xEF\xBB\xBF")) document = document.sliced(3);
  auto archive = decodeJson<Archive>(document);
  if (!archive) return std::unexpected(StorageError::json(archive.error()));
  const std::int64_t version = archive->collection.version;
  if (version != 1 && version != 2) return std::unexpected(StorageError::corruptFile());
  return std::move(*archive);
}

StorageResult<void> LibraryDisk::writeJSON(const Archive& archive, const QString& file) {
  const QString folder = QFileInfo(file).absolutePath();
  if (!PrivateFiles::makeFolders(folder))
    return std::unexpected(fileError(QStringLiteral("Couldn\u2019t create the folder"), folder));
  // A temporary file that replaces the target only once complete and flushed.
  QSaveFile output(file);
  if (!output.open(QIODevice::WriteOnly)) return std::unexpected(StorageError::fileSystem(output.errorString(), errno));
  // A library, a backup or a recovery copy: for the user's eyes only.
  if (auto restricted = PrivateFiles::restrict(output.handle(), file); !restricted) {
    output.cancelWriting();
    return std::unexpected(StorageError::posix(restricted.error().code));
  }
  // Written as it is encoded: a large library (or its daily backup) never
  // exists as one document in memory.
  JsonDeviceSink sink(output);
  const auto encoded = streamJson(archive, sink);
  if (!encoded) {
    output.cancelWriting();
    return std::unexpected(StorageError::json(encoded.error()));
  }
  // Qt 6.4's commit() answers true after its own flush failed (a full disk),
  // replacing the file with an empty one: the flush is checked here, and a
  // failed one cancels the write.
  if (sink.failure() || !output.flush()) {
    const int code = sink.failure() ? sink.failure()->code : errno;
    const QString why = sink.failure() ? sink.failure()->reason : output.errorString();
    output.cancelWriting();
    return std::unexpected(StorageError::fileSystem(why, code));
  }
  if (!output.commit()) return std::unexpected(StorageError::fileSystem(output.errorString(), errno));
  return {};
}

// ---- which files failed to read ----

void LibraryDisk::noteRead(const QString& file, bool succeeded) {
  const QString path = normalized(file);
  std::lock_guard lock(unreadableMutex_);
  // A missing file is not damaged: writing it creates a new library.
  if (succeeded || !QFileInfo::exists(path))
    unreadable_.erase(path);
  else
    unreadable_.insert(path);
}

bool LibraryDisk::isUnreadable(const QString& file) const {
  std::lock_guard lock(unreadableMutex_);
  return unreadable_.contains(normalized(file));
}

// ---- the folder lock and the live database (writer queue) ----

StorageResult<void> LibraryDisk::lockFolderOf(const QString& file) {
  const QString folder = QFileInfo(normalized(file)).absolutePath();
  if (locks_.contains(folder)) return {};
  if (!PrivateFiles::makeFolders(folder))
    return std::unexpected(fileError(QStringLiteral("Couldn\u2019t create the folder"), folder));
  auto lock = std::make_unique<QLockFile>(folder + u'/' + lockFileName());
  // Held for the life of the process: never stale while its owner runs.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    if (lock->error() == QLockFile::LockFailedError) return std::unexpected(StorageError::libraryInUse(folder));
    // QLockFile keeps no error number: tell a folder we may not write from
    // a disk with no room left, the likeliest causes.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
      return std::unexpected(StorageError::posix(errno));
    if (lock->error() == QLockFile::PermissionError) return std::unexpected(StorageError::posix(EACCES));
    QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() < kLockFileRoom)
      return std::unexpected(StorageError::posix(ENOSPC));
    return std::unexpected(fileError(QStringLiteral("Couldn\u2019t lock the library folder"), folder));
  }
  // QLockFile makes it with the umask's mode; it names this process and host.
  [[maybe_unused]] const auto restricted =
      PrivateFiles::restrict(folder + u'/' + lockFileName(), PrivateFiles::kFileMode);
  locks_.emplace(folder, std::move(lock));
  // The lock is ours: temporary databases in the folder are an interrupted
  // run's, never another instance's.
  removeLeftoverTemporaryFiles(folder);
  // A folder an older version made open to everyone is closed now; a folder
  // that can't be changed is still used.
  closeToOthers(folder);
  return {};
}

StorageResult<LibraryDatabase*> LibraryDisk::liveDatabase(const QString& file, bool create) {
  const QString path = normalized(file);
  if (live_ && live_->path() == path && live_->isCurrentFile()) return live_.get();
  live_.reset();
  // Reading a library that is not there must not create its folder.
  if (create || QFileInfo::exists(QFileInfo(path).absolutePath()))
    if (auto locked = lockFolderOf(path); !locked) return std::unexpected(locked.error());
  auto opened = LibraryDatabase::open(path, create);
  if (!opened) return std::unexpected(opened.error());
  live_ = std::move(*opened);
  return live_.get();
}

StorageResult<void> LibraryDisk::readThroughLiveDatabase(const QString& path) {
  // The live database then knows what the file holds, so the next save writes
  // only differences.
  auto database = liveDatabase(path, false);
  if (!database) return std::unexpected(database.error());
  auto readBack = (*database)->read(decoders_);
  noteRead(path, readBack.has_value());
  if (!readBack) return std::unexpected(readBack.error());
  return {};
}

void LibraryDisk::closeLiveDatabase(const QString& file) {
  if (live_ && live_->path() == normalized(file)) live_.reset();
}

std::optional<std::int64_t> LibraryDisk::liveRowsChanged() {
  return writer_.run([&]() -> std::optional<std::int64_t> {
    if (!live_) return std::nullopt;
    return live_->rowsChanged();
  });
}

// ---- reading and writing ----

StorageResult<Archive> LibraryDisk::read(const QString& file) {
  if (!isDatabaseFile(file)) {
    auto archive = readJSON(file);
    noteRead(file, archive.has_value());
    return archive;
  }
  return writer_.run([&]() -> StorageResult<Archive> {
    auto database = liveDatabase(file, false);
    if (!database) {
      if (database.error().kind != StorageErrorKind::libraryInUse) noteRead(file, false);
      return std::unexpected(database.error());
    }
    auto archive = (*database)->read(decoders_);
    noteRead(file, archive.has_value());
    return archive;
  });
}

StorageResult<void> LibraryDisk::writeNow(const Archive& archive, const QString& file) {
  if (isUnreadable(file)) return std::unexpected(StorageError::unreadableFile());
  if (!isDatabaseFile(file)) return writeJSON(archive, file);
  if (!QFileInfo::exists(file)) return createNow(archive, file);
  auto database = liveDatabase(file, true);
  if (!database) return std::unexpected(database.error());
  return (*database)->write(archive);
}

StorageResult<void> LibraryDisk::write(const Archive& archive, const QString& file) {
  return writer_.run([&] { return writeNow(archive, file); });
}

void LibraryDisk::enqueue(Archive archive, QString file, bool replacingDamagedFile, Completion completion) {
  writer_.post([this, archive = std::move(archive), file = std::move(file), replacingDamagedFile,
                completion = std::move(completion)]() mutable {
    completion(replacingDamagedFile ? replaceDamagedNow(archive, file) : writeNow(archive, file));
  });
}

void LibraryDisk::enqueueRestore(Archive archive, QString file, bool replacingDamagedFile,
                                 std::optional<std::pair<Archive, QString>> safetyCopy, Completion completion) {
  writer_.post([this, archive = std::move(archive), file = std::move(file), replacingDamagedFile,
                safetyCopy = std::move(safetyCopy), completion = std::move(completion)]() mutable {
    if (safetyCopy) {
      if (auto kept = writeNow(safetyCopy->first, safetyCopy->second); !kept) return completion(kept);
    }
    completion(replacingDamagedFile ? replaceDamagedNow(archive, file) : writeNow(archive, file));
  });
}

void LibraryDisk::enqueueRead(QString file, ReadCompletion completion) {
  // A database is read on the writer queue, which owns the connections.
  TaskQueue& queue = isDatabaseFile(file) ? writer_ : backups_;
  queue.post([this, file = std::move(file), completion = std::move(completion)]() mutable { completion(read(file)); });
}

StorageResult<void> LibraryDisk::replaceDamaged(const Archive& archive, const QString& file) {
  return writer_.run([&] { return replaceDamagedNow(archive, file); });
}

StorageResult<void> LibraryDisk::replaceDamagedNow(const Archive& archive, const QString& file) {
  if (!isDatabaseFile(file)) {
    auto written = writeJSON(archive, file);
    if (written) noteRead(file, true);
    return written;
  }
  const QString path = normalized(file);
  if (auto locked = lockFolderOf(path); !locked) return locked;

  struct Cleanup {
    QString path;
    ~Cleanup() { removeTemporaryDatabase(path); }
  } const temporary{temporaryDatabasePath(path, kRestorePrefix)};
  if (auto built = buildVerifiedDatabase(archive, temporary.path, decoders_); !built) return built;

  closeLiveDatabase(path);
  // The replaced file is kept aside, with the side files of its journal.
  const QString keptAside = QFileInfo(path).absolutePath() + QStringLiteral("/unreadable-before-restore-") +
                            newIdentifier() + QStringLiteral(".sqlite");
  if (QFileInfo::exists(path) &&
      (!QFile::copy(path, keptAside) || !PrivateFiles::restrict(keptAside, PrivateFiles::kFileMode)))
    return std::unexpected(fileError(QStringLiteral("Couldn\u2019t keep a copy of"), path));
  for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (!QFileInfo::exists(path + suffix)) continue;
    if (auto moved = renameReplacing(path + suffix, keptAside + suffix); !moved) return moved;
  }
  if (auto renamed = renameReplacing(temporary.path, path); !renamed) return renamed;
  syncFolder(QFileInfo(path).absolutePath());

  return readThroughLiveDatabase(path);
}

// ---- backups ----

void LibraryDisk::enqueueBackup(Archive archive, QString backupFile, std::optional<WritingAssetStore> assets,
                                BackupCompletion completion) {
  backups_.post(
      [archive = std::move(archive), backupFile = std::move(backupFile), assets = std::move(assets),
       completion = std::move(completion)]() mutable { completion(writeBackup(archive, backupFile, assets)); });
}

StorageResult<BackupReport> LibraryDisk::writeBackup(const Archive& archive, const QString& backupFile,
                                                     const std::optional<WritingAssetStore>& assets) {
  BackupReport report;
  if (assets) {
    // One attachment that is nowhere (referenced only by an old undo step, or
    // by a sync version that never arrived) must not stop every backup: it is
    // reported, and the rest is copied.
    const WritingAssetStore copies(QFileInfo(backupFile).absolutePath() + QStringLiteral("/Attachments"));
    for (const WritingMedia& media : referencedWritingMedia(archive)) {
      if (copies.contains(media)) continue;
      if (!assets->contains(media)) {
        report.missingAttachments.push_back(media);
        continue;
      }
      auto installed = copies.installDownloadedFile(*assets->path(media), media);
      if (installed) {
        ++report.attachmentsCopied;
      } else if (installed.error().failure == WritingAssetFailure::invalidDigest) {
        report.missingAttachments.push_back(media); // the library's copy no longer matches its id
      } else {
        return std::unexpected(assetError(installed.error()));
      }
    }
  }
  if (auto written = writeJSON(archive, backupFile); !written) return std::unexpected(written.error());
  return report;
}

} // namespace velmora

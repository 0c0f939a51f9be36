// The reading of the library at launch (LibraryDisk::readForOpening) and the
// claim of the library folder before a new library is made there. Both run
// on the writer queue.
//
// Beyond read(): a library that can be read but not saved (the file or its
// folder write-protected, or a lock file that can't be written for lack of
// space or permission) is still read, and the reason comes back so that it
// opens read-only; so is one another instance holds. The single-instance
// guard keeps a second program off the folder when the lock couldn't be
// taken. A file that holds no library at
// all, as an interrupted first save of an older version could leave, is set
// aside with its side files rather than keeping every later start
// read-only. A library with damaged records or pages opens with what can be
// read; the damage is named and the file is never written over.
#include "core/storage/LibraryDisk.h"

#include "core/foundation/Identifiers.h"
#include "core/storage/FreeHeap.h"
#include "core/storage/LibraryMigration.h"
#include "core/storage/StorageSentences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace velmora {

namespace {

// Why a readable file couldn't be saved, or none.
std::optional<StorageError> writeProtection(const LibraryDatabase& database, const QString& path) {
  if (database.isReadOnly()) return StorageError::posix(EACCES);
  if (::access(QFile::encodeName(path).constData(), W_OK) != 0) return StorageError::posix(errno);
  // Every save makes a journal beside the file.
  const QString folder = QFileInfo(path).absolutePath();
  if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) return StorageError::posix(errno);
  return std::nullopt;
}

// The archive of a file whose read failed, from what can be read of it, when
// the failure was damage. Fails with the first read's error otherwise.
StorageResult<Archive> readDamaged(LibraryDatabase& database, TaskQueue& decoders, const StorageError& failure,
                                   const std::stop_token& abandoned) {
  const StorageFailure kind = classify(failure);
  if (kind != StorageFailure::damaged && kind != StorageFailure::unsavableRecord) return std::unexpected(failure);
  auto salvaged = database.readWhatCanBeRead(decoders, abandoned);
  if (!salvaged && salvaged.error().kind == StorageErrorKind::abandoned) return salvaged;
  if (!salvaged) return std::unexpected(failure);
  return salvaged;
}

} // namespace

StorageResult<void> LibraryDisk::claimFolder(const QString& folder) {
  return writer_.run([&]() -> StorageResult<void> {
    if (!QFileInfo(folder).isDir()) return {};
    return lockFolderOf(QDir(folder).filePath(QStringLiteral("collection.sqlite")));
  });
}

StorageResult<LibraryDisk::OpeningRead> LibraryDisk::readForOpening(const QString& file, std::stop_token abandoned) {
  return writer_.run([&]() -> StorageResult<OpeningRead> {
    // Given up while it waited for the queue.
    if (abandoned.stop_requested()) return std::unexpected(StorageError::abandoned());
    const QString path = QFileInfo(file).absoluteFilePath();
    OpeningRead result;
    // A folder another instance holds is read too, through a connection of
    // our own, and shown read-only.
    auto locked = lockFolderOf(path);
    // The read's row batches, parsed documents and identifier pool are gone
    // when it ends, but the allocator would keep their pages in its arenas
    // unless asked: they go back, so the open library's resident memory is
    // what it holds.
    struct ReturnFreeHeapAtEnd {
      ~ReturnFreeHeapAtEnd() { returnFreeHeap(); }
    } returnAtEnd;

    if (!locked) {
      // Read through a connection of its own, never the live one: nothing
      // may write through it while the folder isn't ours.
      auto database = LibraryDatabase::open(path, false);
      if (!database) return std::unexpected(database.error());
      auto archive = (*database)->read(decoders_, abandoned);
      if (!archive && archive.error().kind != StorageErrorKind::abandoned)
        archive = readDamaged(**database, decoders_, archive.error(), abandoned);
      if (!archive) return std::unexpected(archive.error());
      result.archive = std::move(*archive);
      result.defaultedRecords = (*database)->defaultedRecords();
      result.damagedRecords = (*database)->damagedRecords();
      result.readOnlyBecause = locked.error();
      return result;
    }

    auto database = liveDatabase(path, false);
    if (!database) {
      noteRead(path, false);
      return std::unexpected(database.error());
    }
    auto archive = (*database)->read(decoders_, abandoned);
    // Given up: the file is as it was, and nothing is concluded from the read.
    if (!archive && archive.error().kind == StorageErrorKind::abandoned) return std::unexpected(archive.error());
    if (!archive) {
      auto empty = (*database)->holdsNoLibrary();
      if (!empty || !*empty) {
        noteRead(path, false);
        auto salvaged = readDamaged(**database, decoders_, archive.error(), abandoned);
        if (!salvaged) return std::unexpected(salvaged.error());
        // Shown, never written over: the store opens it read-only.
        result.archive = std::move(*salvaged);
        result.defaultedRecords = (*database)->defaultedRecords();
        result.damagedRecords = (*database)->damagedRecords();
        return result;
      }
      auto keptAside = setAsideNow(path);
      if (!keptAside) {
        noteRead(path, false);
        return std::unexpected(keptAside.error());
      }
      result.keptAsideAs = *keptAside;
      return result;
    }
    noteRead(path, true);
    result.archive = std::move(*archive);
    result.defaultedRecords = (*database)->defaultedRecords();
    result.readOnlyBecause = writeProtection(**database, path);
    return result;
  });
}

StorageResult<QString> LibraryDisk::setAsideNow(const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  closeLiveDatabase(path);
  const QString name = QStringLiteral("unreadable-before-restore-") + newIdentifier() + QStringLiteral(".sqlite");
  const QString keptAside = QFileInfo(path).absolutePath() + u'/' + name;
  // Side files first: a journal must never stay behind for the next file of
  // this name to take as its own.
  for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
    if (!QFileInfo::exists(path + suffix)) continue;
    if (auto moved = moveWithoutReplacing(path + suffix, keptAside + suffix); !moved)
      return std::unexpected(moved.error());
  }
  if (auto moved = moveWithoutReplacing(path, keptAside); !moved) return std::unexpected(moved.error());
  syncFolder(QFileInfo(path).absolutePath());
  noteRead(path, true);
  return name;
}

} // namespace velmora

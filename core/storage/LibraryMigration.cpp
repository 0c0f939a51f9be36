/*
 * Turns a JSON library into a database without ever exposing a half-built one, and supplies the
 * file steps that damaged-file replacement shares. The archive is written to a uniquely named
 * database beside the target, read back and compared, then renamed into place, and the folder is
 * synced. Staying in the same folder keeps the rename within one file system. Migration runs on
 * the writer queue because it uses the live database and the folder locks.
 */
#include "core/storage/LibraryMigration.h"

#include "core/foundation/Identifiers.h"
#include "core/storage/LeftoverFiles.h"
#include "core/storage/LibraryDatabase.h"
#include "core/storage/LibraryDisk.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace velmora {

namespace {

// Removes the temporary database when the scope ends, whatever happened.
struct TemporaryDatabase {
  QString path;
  ~TemporaryDatabase() { removeTemporaryDatabase(path); }
};

} // namespace

QString temporaryDatabasePath(const QString& libraryFile, QStringView prefix) {
  return QFileInfo(libraryFile).absolutePath() + u'/' + prefix.toString() + newIdentifier() + QStringLiteral(".sqlite");
}

// A failure can leave a partial file at `path`; removing it is the caller's job.
StorageResult<void> buildVerifiedDatabase(const Archive& archive, const QString& path, TaskQueue& decoders) {
  auto database = LibraryDatabase::open(path, true);
  if (!database) return std::unexpected(database.error());
  if (auto written = (*database)->write(archive); !written) return written;
  auto readBack = (*database)->read(decoders);
  if (!readBack) return std::unexpected(readBack.error());
  // A successful write is not enough: the archive read back must equal the one given, or the file
  // is refused as corrupt.
  if (!(*readBack == archive)) return std::unexpected(StorageError::corruptFile());
  (*database)->close();
  return {};
}

void removeTemporaryDatabase(const QString& path) {
  QFile::remove(path);
  QFile::remove(path + QStringLiteral("-journal"));
}

StorageResult<void> moveWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  const QByteArray target = QFile::encodeName(to);
  if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
    return {};
  const int error = errno;
  // Only these two errors lead to the fallback. Others, such as EEXIST for a taken name, are
  // returned with both files untouched.
  if (error != EINVAL && error != ENOSYS) return std::unexpected(StorageError::posix(error));
  // A file system without the flag: a hard link also refuses an existing name.
  if (::link(source.constData(), target.constData()) != 0) return std::unexpected(StorageError::posix(errno));
  ::unlink(source.constData());
  return {};
}

StorageResult<void> renameReplacing(const QString& from, const QString& to) {
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    return std::unexpected(StorageError::posix(errno));
  return {};
}

// Makes a finished rename durable by flushing the directory entry. This is best effort: failures
// are not reported, as the rename has already happened.
void syncFolder(const QString& folder) {
  const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

StorageResult<Archive> LibraryDisk::migrateJSON(const QString& from, const QString& to) {
  return writer_.run([&] { return migrateNow(from, to); });
}

StorageResult<Archive> LibraryDisk::migrateNow(const QString& from, const QString& to) {
  // A database already there is the library; the JSON file is not looked at.
  if (QFileInfo::exists(to)) {
    auto database = liveDatabase(to, false);
    if (!database) return std::unexpected(database.error());
    auto archive = (*database)->read(decoders_);
    noteRead(to, archive.has_value());
    return archive;
  }
  auto archive = readJSON(from);
  if (!archive) return archive;
  // Locking comes before building: it creates the folder if needed and clears leftover temporary
  // databases, which would otherwise include the new one.
  if (auto locked = lockFolderOf(to); !locked) return std::unexpected(locked.error());

  // Declared before the build so that every return below cleans up. After a successful move the
  // old name is gone, and the removal finds nothing.
  const TemporaryDatabase temporary{temporaryDatabasePath(to, kMigrationPrefix)};
  if (auto built = buildVerifiedDatabase(*archive, temporary.path, decoders_); !built)
    return std::unexpected(built.error());
  if (auto moved = moveWithoutReplacing(temporary.path, to); !moved) return std::unexpected(moved.error());
  syncFolder(QFileInfo(to).absolutePath());

  // Read through the live database, so the first save after it is incremental.
  auto database = liveDatabase(to, false);
  if (!database) return std::unexpected(database.error());
  auto migrated = (*database)->read(decoders_);
  noteRead(to, migrated.has_value());
  return migrated;
}

} // namespace velmora

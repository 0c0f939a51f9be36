#pragma once
// Putting a newly built library database in place: the steps shared by the
// migration of a JSON library (LibraryDisk::migrateJSON, defined in
// LibraryMigration.cpp) and the damaged-file replacement.
//
// A database enters the library folder only as a complete, verified file: it
// is built under a temporary name beside the library (".library-migration-"
// or ".library-restore-" + UUID + ".sqlite"), written, committed with a full
// sync, read back and compared with the archive, closed, and then renamed
// into place; the temporary file and its journal are removed on every exit.

#include "core/storage/Archive.h"
#include "core/storage/StorageError.h"

#include <QString>
#include <QStringView>

namespace velmora {

class TaskQueue;

// <folder of libraryFile>/<prefix><UUID>.sqlite
QString temporaryDatabasePath(const QString& libraryFile, QStringView prefix);

// Creates the database at `path`, writes the archive, reads it back and
// compares; the corrupt-file error when the read-back differs. The connection
// is closed before returning.
StorageResult<void> buildVerifiedDatabase(const Archive& archive, const QString& path, TaskQueue& decoders);

// Removes the file and its "-journal", ignoring failures.
void removeTemporaryDatabase(const QString& path);

// Renames without replacing an existing file (fails with EEXIST instead).
StorageResult<void> moveWithoutReplacing(const QString& from, const QString& to);

// The atomic rename that replaces the target; a POSIX error on failure.
StorageResult<void> renameReplacing(const QString& from, const QString& to);

// Flushes a folder's entries, so a rename survives a crash.
void syncFolder(const QString& folder);

} // namespace velmora

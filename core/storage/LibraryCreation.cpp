// The first save of a new library (LibraryDisk::createNow, on the writer
// queue). A library file appears under its own name only complete: the
// schema and every record are written and committed (with a full sync) in a
// temporary database beside it, read back and compared, and the file is then
// renamed into place without replacing anything. A kill at any moment leaves
// either no library (and a temporary file the next start removes) or the
// whole one.
#include "core/storage/LibraryDisk.h"

#include "core/foundation/Identifiers.h"
#include "core/storage/LeftoverFiles.h"
#include "core/storage/LibraryMigration.h"

#include <QFileInfo>

namespace velmora {

namespace {

struct TemporaryDatabase {
  QString path;
  ~TemporaryDatabase() { removeTemporaryDatabase(path); }
};

constexpr const char16_t* kSideSuffixes[] = {u"-journal", u"-wal", u"-shm"};

// Journal files whose database is gone would be taken for the new file's own
// and played back into it; they are kept aside under a name of their own.
StorageResult<void> setAsideStraySideFiles(const QString& path) {
  QString keptAside;
  for (const char16_t* suffix : kSideSuffixes) {
    const QString side = path + QString::fromUtf16(suffix);
    if (!QFileInfo::exists(side)) continue;
    if (keptAside.isEmpty())
      keptAside = QFileInfo(path).absolutePath() + QStringLiteral("/unreadable-before-restore-") + newIdentifier() +
                  QStringLiteral(".sqlite");
    if (auto moved = moveWithoutReplacing(side, keptAside + QString::fromUtf16(suffix)); !moved) return moved;
  }
  return {};
}

} // namespace

StorageResult<void> LibraryDisk::createNow(const Archive& archive, const QString& file) {
  const QString path = QFileInfo(file).absoluteFilePath();
  if (auto locked = lockFolderOf(path); !locked) return locked;
  if (auto tidied = setAsideStraySideFiles(path); !tidied) return tidied;

  const TemporaryDatabase temporary{temporaryDatabasePath(path, kCreationPrefix)};
  if (auto built = buildVerifiedDatabase(archive, temporary.path, decoders_); !built) return built;
  if (auto moved = moveWithoutReplacing(temporary.path, path); !moved) return moved;
  syncFolder(QFileInfo(path).absolutePath());

  return readThroughLiveDatabase(path);
}

} // namespace velmora

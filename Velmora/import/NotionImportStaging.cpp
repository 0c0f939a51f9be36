#include "Velmora/import/NotionImportStaging.h"

#include "core/foundation/PrivateFiles.h"
#include "core/import/ImportFiles.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::notionStaging {

namespace {

// A lock no live process holds is taken (and so stale); the caller then
// owns it. A lock held by a running sheet, here or in another process, is not.
std::unique_ptr<QLockFile> takeIfAbandoned(const QString& path) {
  auto probe = std::make_unique<QLockFile>(path);
  // Only a dead owner makes a lock stale, never its age: a review may last.
  probe->setStaleLockTime(0);
  if (!probe->tryLock(0)) return nullptr;
  return probe;
}

} // namespace

QString defaultBase() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

NotionOutcome<QString> stagingRoot(const QString& base) {
  const QString root = QDir(base).filePath(kFolderName);
  if (auto made = ImportFiles::makeFolders(root, 0700); !made) return std::unexpected(made.error());
  struct stat info {};
  const QByteArray path = QFile::encodeName(root);
  // A link, a file, someone else's folder or one others may write into
  // could hand our batches to another user.
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return std::unexpected(NotionImportError::message(kUnsafeRoot.arg(root)));
  return root;
}

void removeLeftoverBatches(const QString& root) {
  const QDir folder(root);
  if (!folder.exists()) return;
  const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    if (name.endsWith(kLockSuffix)) continue;
    const QString lockPath = folder.filePath(name + kLockSuffix);
    std::unique_ptr<QLockFile> abandoned;
    if (QFileInfo::exists(lockPath)) {
      abandoned = takeIfAbandoned(lockPath);
      if (!abandoned) continue;
    }
    (void)ImportFiles::removeTree(folder.filePath(name));
  }
  // Locks whose folder is gone (or was never made) and whose owner is dead.
  for (const QString& name : names)
    if (name.endsWith(kLockSuffix) && !QFileInfo::exists(folder.filePath(name.chopped(kLockSuffix.size()))))
      (void)takeIfAbandoned(folder.filePath(name));
}

StagingClaim::StagingClaim() : id_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

StagingClaim::~StagingClaim() {
  if (!lock_) return;
  // Batches still inside were removed or moved by now, or belong to a sweep.
  (void)QDir().rmdir(folder_);
  lock_->unlock();
}

NotionOutcome<QString> StagingClaim::take(const QString& root) {
  if (lock_) return folder_;
  const QString folder = QDir(root).filePath(id_);
  auto lock = std::make_unique<QLockFile>(folder + kLockSuffix);
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) return std::unexpected(NotionImportError::message(kUnsafeRoot.arg(root)));
  // QLockFile makes it with the umask's mode; it names this process and host.
  [[maybe_unused]] const auto restricted = PrivateFiles::restrict(folder + kLockSuffix, PrivateFiles::kFileMode);
  // The lock comes first, so a sweep never sees this folder unclaimed.
  if (auto made = ImportFiles::makeFolders(folder, 0700); !made) return std::unexpected(made.error());
  lock_ = std::move(lock);
  folder_ = folder;
  return folder_;
}

} // namespace velmora::notionStaging

#include "Velmora/import/NotionImportStaging.h"

#include "core/import/ImportFiles.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace velmora::notionStaging {

QString defaultBase() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }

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
  for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    (void)ImportFiles::removeTree(folder.filePath(name));
}

} // namespace velmora::notionStaging

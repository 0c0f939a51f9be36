#include "Velmora/shell/RecoveryCopy.h"

#include "core/storage/LibraryDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>

#include <memory>

namespace velmora {

QString recoveryCopyName(Timestamp at) {
  return QStringLiteral("Unsaved changes %1.json")
      .arg(at.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
}

QStringList recoveryCopyFolders(const QString& libraryFile) {
  QStringList folders{QFileInfo(libraryFile).absolutePath()};
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (!cache.isEmpty() && !folders.contains(cache)) folders << cache;
  return folders;
}

namespace {

struct Attempt {
  LibraryDisk& disk;
  Archive archive;
  QStringList folders;
  QString name;
  QPointer<QObject> context;
  std::function<void(std::expected<QString, QString>)> done;
  QStringList failures;
};

void tryNext(const std::shared_ptr<Attempt>& attempt) {
  if (attempt->folders.isEmpty()) {
    if (attempt->done) attempt->done(std::unexpected(attempt->failures.join(QStringLiteral("; "))));
    return;
  }
  const QString path = QDir(attempt->folders.takeFirst()).filePath(attempt->name);
  attempt->disk.enqueueBackup(attempt->archive, path, std::nullopt, [attempt, path](StorageResult<BackupReport> written) {
    // Back to the context's thread for the next attempt or the answer.
    QObject* context = attempt->context;
    if (!context) return;
    QMetaObject::invokeMethod(context, [attempt, path, written = std::move(written)] {
      if (written) {
        if (attempt->done) attempt->done(path);
        return;
      }
      attempt->failures << path + QStringLiteral(": ") + written.error().description();
      tryNext(attempt);
    }, Qt::QueuedConnection);
  });
}

} // namespace

void writeRecoveryCopy(LibraryDisk& disk, Archive archive, QStringList folders, QString name, QObject* context,
                       std::function<void(std::expected<QString, QString>)> done) {
  tryNext(std::make_shared<Attempt>(Attempt{disk, std::move(archive), std::move(folders), std::move(name), context,
                                            std::move(done), {}}));
}

} // namespace velmora

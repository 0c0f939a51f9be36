#include "Velmora/shell/RecoveryCopy.h"

#include "Velmora/store/LatestLibrary.h"

#include "core/storage/LibraryDisk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace velmora {

QString recoveryCopyName(Timestamp at) {
  return QStringLiteral("Unsaved changes %1.json")
      .arg(at.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
}

QStringList recoveryCopyFolders(const QString& libraryFile) {
  QStringList folders{QFileInfo(libraryFile).absolutePath()};
  // A data folder the system never empties; the cache only as a last resort.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (!data.isEmpty()) folders << QDir(data).filePath(QStringLiteral("Recovery copies"));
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
  attempt->disk.enqueueBackup(attempt->archive, path, std::nullopt,
                              [attempt, path](StorageResult<BackupReport> written) {
                                // Back to the context's thread for the next attempt or the answer.
                                QObject* context = attempt->context;
                                if (!context) return;
                                QMetaObject::invokeMethod(
                                    context,
                                    [attempt, path, written = std::move(written)] {
                                      if (written) {
                                        if (attempt->done) attempt->done(path);
                                        return;
                                      }
                                      attempt->failures << path + QStringLiteral(": ") + written.error().description();
                                      tryNext(attempt);
                                    },
                                    Qt::QueuedConnection);
                              });
}

} // namespace

void writeRecoveryCopy(LibraryDisk& disk, Archive archive, QStringList folders, QString name, QObject* context,
                       std::function<void(std::expected<QString, QString>)> done) {
  tryNext(std::make_shared<Attempt>(
      Attempt{disk, std::move(archive), std::move(folders), std::move(name), context, std::move(done), {}}));
}

void keepLatestAndExit(const LatestLibrary& latest, Timestamp now) {
  std::optional<LatestLibrary::Kept> kept = latest.take();
  if (kept && kept->unsaved) {
    QStringList failures;
    bool written = false;
    for (const QString& folder : recoveryCopyFolders(kept->file)) {
      const QString path = QDir(folder).filePath(recoveryCopyName(now));
      auto result = LibraryDisk::writeJSON(kept->archive, path);
      if (result) {
        qWarning().noquote() << QStringLiteral("Velmora: the window didn\u2019t answer the request to end; the unsaved "
                                               "changes were written to %1")
                                    .arg(path);
        written = true;
        break;
      }
      failures << path + QStringLiteral(": ") + result.error().description();
    }
    if (!written)
      qWarning().noquote() << QStringLiteral("Velmora: the window didn\u2019t answer the request to end, and no "
                                             "recovery copy could be written (%1)")
                                  .arg(failures.join(QStringLiteral("; ")));
  } else {
    qWarning("Velmora: the window didn\u2019t answer the request to end; nothing was left unsaved");
  }
  ::_exit(0);
}

std::vector<FoundRecoveryCopy> findRecoveryCopies(const QStringList& folders, std::optional<Timestamp> after) {
  std::vector<FoundRecoveryCopy> found;
  for (const QString& folder : folders) {
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("Unsaved changes *.json")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
      const Timestamp written = Timestamp::fromDateTime(file.lastModified());
      if (after && !(written.secondsSince(*after) > 0)) continue;
      found.push_back({file.absoluteFilePath(), written});
    }
  }
  std::ranges::sort(found, [](const FoundRecoveryCopy& a, const FoundRecoveryCopy& b) {
    return b.written.secondsSince(a.written) < 0;
  });
  return found;
}

void findRecoveryCopiesInBackground(QStringList folders, std::optional<Timestamp> after, QObject* context,
                                    std::function<void(std::vector<FoundRecoveryCopy>)> done) {
  QPointer<QObject> receiver(context);
  QThread* thread = QThread::create([folders = std::move(folders), after, receiver, done = std::move(done)] {
    std::vector<FoundRecoveryCopy> found = findRecoveryCopies(folders, after);
    // The receiver is looked at on its own thread only.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, done, found = std::move(found)] {
          if (receiver) done(found);
        },
        Qt::QueuedConnection);
  });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start(QThread::LowPriority);
}

QString recoveryCopiesNotice(const std::vector<FoundRecoveryCopy>& copies) {
  if (copies.empty()) return {};
  const QString newest = QDir::toNativeSeparators(copies.front().path);
  if (copies.size() == 1)
    return QStringLiteral(
               "Velmora couldn\u2019t save your last changes before it closed and kept them in \u201c%1\u201d. "
               "Restore that file from Library settings to bring them back.")
        .arg(newest);
  return QStringLiteral("Velmora couldn\u2019t save your last changes before it closed and kept %1 recovery copies, "
                        "the newest in \u201c%2\u201d. Restore one from Library settings to bring them back.")
      .arg(copies.size())
      .arg(newest);
}

} // namespace velmora

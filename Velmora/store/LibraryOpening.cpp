#include "Velmora/store/LibraryOpening.h"

#include "core/model/ContentReplacement.h"
#include "core/storage/LibraryDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>

namespace velmora {

QString LibraryOpening::defaultFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("Orvane"));
}

LibraryOpening LibraryOpening::read(const std::optional<QString>& directory, LibraryDisk& disk, const Clock& clock) {
  const QDir folder(directory.value_or(defaultFolder()));
  LibraryOpening opening;
  opening.file = folder.filePath(QStringLiteral("collection.sqlite"));
  const QString legacy = folder.filePath(QStringLiteral("collection.json"));

  StorageResult<Archive> read;
  if (QFileInfo::exists(opening.file)) {
    read = disk.read(opening.file);
  } else if (QFileInfo::exists(legacy)) {
    read = disk.migrateJSON(legacy, opening.file);
  } else {
    Archive archive;
    const ContentRef first = addThought(archive.collection, QString(), clock.now());
    archive.session.focused = first;
    opening.archive = std::move(archive);
    opening.existed = false;
    return opening;
  }

  opening.existed = true;
  if (read) {
    opening.archive = std::move(*read);
  } else {
    opening.archive = Archive{};
    opening.error = read.error().description();
  }
  return opening;
}

QFuture<LibraryOpening> LibraryOpening::readInBackground(std::optional<QString> directory, LibraryDisk& disk,
                                                         const Clock& clock) {
  QPromise<LibraryOpening> promise;
  QFuture<LibraryOpening> future = promise.future();
  promise.start();
  QThread* thread = QThread::create([promise = std::move(promise), directory = std::move(directory), &disk,
                                     &clock]() mutable {
    promise.addResult(read(directory, disk, clock));
    promise.finish();
  });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start(QThread::HighPriority);
  return future;
}

} // namespace velmora

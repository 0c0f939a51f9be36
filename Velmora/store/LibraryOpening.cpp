/*
 * Turns the library folder into one LibraryOpening: the database first, then the older JSON, then
 * a new library in memory. fail() replaces the archive with an empty one, while a library that can
 * be read but not saved keeps its archive beside the error text. Archives that were read or
 * migrated pass through opened() last, which splits overlong paragraphs and adds to any notice
 * already there. The stop token is asked at the start, handed to the disk's read and asked again
 * after it.
 */
#include "Velmora/store/LibraryOpening.h"

#include "core/foundation/Pending.h"
#include "core/model/ContentReplacement.h"
#include "core/model/ContentSize.h"
#include "core/storage/LibraryDisk.h"
#include "core/storage/StorageSentences.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

namespace velmora {

namespace {
// Off unless asked for ("velmora.startup.info=true" in QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(openingLog, "velmora.startup", QtWarningMsg)
} // namespace

QString LibraryOpening::defaultFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Orvane"));
}

namespace {

// A new library: one thought holding one empty paragraph, focused.
Archive newLibrary(const Clock& clock) {
  Archive archive;
  const ContentRef first = addThought(archive.collection, QString(), clock.now());
  archive.session.focused = first;
  return archive;
}

// The library can't be used: read-only over an empty library, with the
// sentence and the storage layer's words.
void fail(LibraryOpening& opening, const StorageError& error, StorageActivity activity, const QString& file) {
  const StorageProblem problem = describe(error, activity, QDir::toNativeSeparators(file));
  // `existed` stays false only for a new library, so a failure sets it even when no database file
  // was found, as when another running copy holds the folder.
  opening.existed = true;
  opening.archive = Archive{};
  opening.error = problem.sentence;
  opening.errorHeadline = openingHeadline(classify(error), activity);
  opening.errorDetail = problem.detail;
}

// Paragraphs too long to lay out are split before anything shows them; the
// split is saved when the library can be written.
void splitLongParagraphs(LibraryOpening& opening, const Clock& clock) {
  const int split = contentSize::splitLongParagraphs(opening.archive.collection, clock.now());
  if (split == 0) return;
  const QString told = longParagraphsSplitNotice(split);
  // An earlier notice, such as the one about reset view state, is kept, and this sentence follows
  // it after a space.
  opening.notice = opening.notice ? *opening.notice + u' ' + told : told;
  opening.repaired = true;
}

LibraryOpening opened(LibraryOpening opening, const Clock& clock) {
  splitLongParagraphs(opening, clock);
  return opening;
}

} // namespace

QString longParagraphsSplitNotice(int split) {
  if (split == 1)
    return QStringLiteral("A paragraph longer than %L1 characters was split into shorter ones so it can be shown.")
        .arg(contentSize::kLongestParagraph);
  // Each arg() fills the lowest-numbered marker left, so the count must come first and the limit
  // second. The L writes numbers the locale's way: 2000 reads 2,000 in English.
  return QStringLiteral("%L1 paragraphs longer than %L2 characters were split into shorter ones so they can be shown.")
      .arg(split)
      .arg(contentSize::kLongestParagraph);
}

LibraryOpening LibraryOpening::read(const std::optional<QString>& directory, LibraryDisk& disk, const Clock& clock,
                                    std::stop_token abandoned) {
  const QDir folder(directory.value_or(defaultFolder()));
  LibraryOpening opening;
  opening.file = folder.filePath(QStringLiteral("collection.sqlite"));
  const QString legacy = folder.filePath(QStringLiteral("collection.json"));
  // Drops whatever was read so far for an empty archive. `opening` is moved out, so the caller
  // must return at once and not use it again.
  const auto givenUp = [&] {
    qCInfo(openingLog, "the library's reading was given up before its end");
    opening.abandoned = true;
    opening.existed = QFileInfo::exists(opening.file);
    opening.archive = Archive{};
    return std::move(opening);
  };
  if (abandoned.stop_requested()) return givenUp();

  if (QFileInfo::exists(opening.file)) {
    auto read = disk.readForOpening(opening.file, abandoned);
    // Asked before the general failure, because an abandoned read comes back as an error too and
    // fail() would report it as a library that can't be opened.
    if (!read && read.error().kind == StorageErrorKind::abandoned) return givenUp();
    if (!read) {
      fail(opening, read.error(), StorageActivity::opening, opening.file);
      return opening;
    }
    if (!read->archive) {
      // What an interrupted first start left held nothing: start afresh.
      opening.archive = newLibrary(clock);
      opening.existed = false;
      opening.notice = setAsideNotice(QDir::toNativeSeparators(opening.file), read->keptAsideAs);
      // Needs no opened(): the new library's one paragraph is empty, so there is nothing to split.
      return opening;
    }
    opening.existed = true;
    opening.archive = std::move(*read->archive);
    // Damage is told before a read-only cause: when both are present, only the damaged records
    // reach the error text. The archive read stays in `opening` either way.
    if (!read->damagedRecords.empty()) {
      opening.error = damagedRecordsSentence(QDir::toNativeSeparators(opening.file), read->damagedRecords);
      opening.errorHeadline = openingHeadline(StorageFailure::damaged, StorageActivity::opening, true);
      opening.errorDetail = damagedRecordsDetail(read->damagedRecords);
    } else if (read->readOnlyBecause) {
      const StorageProblem problem =
          describe(*read->readOnlyBecause, StorageActivity::opening, QDir::toNativeSeparators(opening.file));
      opening.error = problem.sentence;
      opening.errorHeadline = openingHeadline(classify(*read->readOnlyBecause), StorageActivity::opening);
      opening.errorDetail = problem.detail;
    }
    // Stands apart from the branches above, so one opening may carry both an error and this
    // notice.
    if (!read->defaultedRecords.empty()) {
      opening.notice = viewStateResetNotice(QStringList(read->defaultedRecords.begin(), read->defaultedRecords.end()));
      opening.repaired = true;
    }
    if (abandoned.stop_requested()) return givenUp();
    return opened(std::move(opening), clock);
  }

  if (QFileInfo::exists(legacy)) {
    auto migrated = disk.migrateJSON(legacy, opening.file);
    if (!migrated) {
      fail(opening, migrated.error(), StorageActivity::migrating, legacy);
      return opening;
    }
    opening.existed = true;
    opening.archive = std::move(*migrated);
    return opened(std::move(opening), clock);
  }

  // Another running copy owns this folder: making a second library in it
  // would only fight over the file. Any other failure to claim it is met
  // again, and reported, by the first save.
  if (auto claimed = disk.claimFolder(folder.path());
      !claimed && claimed.error().kind == StorageErrorKind::libraryInUse) {
    fail(opening, claimed.error(), StorageActivity::opening, opening.file);
    return opening;
  }
  opening.archive = newLibrary(clock);
  opening.existed = false;
  return opening;
}

Pending<LibraryOpening> LibraryOpening::readInBackground(std::optional<QString> directory, LibraryDisk& disk,
                                                         const Clock& clock, std::stop_token abandoned) {
  Promise<LibraryOpening> promise;
  // Taken before the promise moves into the thread's function, after which `promise` here must not
  // be used.
  Pending<LibraryOpening> future = promise.pending();
  QThread* thread = QThread::create(
      [promise = std::move(promise), directory = std::move(directory), &disk, &clock,
       abandoned = std::move(abandoned)]() mutable { promise.fulfil(read(directory, disk, clock, abandoned)); });
  // The thread object frees itself once it has finished. The connection is made before start(), so
  // even a very short reading finds it in place.
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start(QThread::HighPriority);
  return future;
}

} // namespace velmora

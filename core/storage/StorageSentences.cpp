/*
 * Turns a StorageError into the words a user sees. classify reduces its kind and code to a
 * StorageFailure; describe then pairs the sentence for that failure and activity with the error's
 * own message as detail. The same StorageFailure picks the headline, and readDamaged in
 * LibraryOpeningRead.cpp checks it before trying to salvage a file, so moving a code to another
 * case changes behaviour as well as wording. The remaining functions word notices from file and
 * record names their callers supply.
 */
#include "core/storage/StorageSentences.h"

#include <cerrno>
#include <optional>

namespace velmora {

namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteAuth = 23;
constexpr int kSqliteFormat = 24;
constexpr int kSqliteNotADatabase = 26;

// Sorts an errno by what the user can do about it. A code of 0, as from a fileSystem error created
// without one, lands in the default.
StorageFailure fromErrno(int code) {
  switch (code) {
  // An exhausted quota (EDQUOT) is reported as a full disk, since freeing space helps in both
  // cases.
  case ENOSPC:
  case EDQUOT: return StorageFailure::diskFull;
  // A read-only file system (EROFS) counts like missing permission: either way the file can be
  // read but not changed.
  case EACCES:
  case EPERM:
  case EROFS: return StorageFailure::notWritable;
  case EIO: return StorageFailure::diskError;
  case EBUSY:
  case ETXTBSY: return StorageFailure::inUse;
  default: return StorageFailure::other;
  }
}

StorageFailure fromSqlite(int code) {
  // Extended codes carry their detail above the low byte, so the mask folds them into their
  // primary code: 266, a failed read, is 10 + 256, and 266 & 0xff gives 10, the I/O error.
  switch (code & 0xff) {
  case kSqliteCorrupt:
  case kSqliteNotADatabase:
  case kSqliteFormat: return StorageFailure::damaged;
  case kSqliteFull: return StorageFailure::diskFull;
  case kSqliteReadOnly:
  case kSqlitePerm:
  case kSqliteAuth: return StorageFailure::notWritable;
  case kSqliteBusy:
  case kSqliteLocked: return StorageFailure::inUse;
  case kSqliteIoError: return StorageFailure::diskError;
  case kSqliteCantOpen: return StorageFailure::cantOpen;
  default: return StorageFailure::other;
  }
}

QString quoted(const QString& text) {
  return u'\u201c' + text + u'\u201d';
}

// Words a failure met while opening. Each sentence says that the library opened read-only, so a
// new case should say so too.
QString openingSentence(StorageFailure failure, const QString& file, const QString& record) {
  const QString name = quoted(file);
  switch (failure) {
  case StorageFailure::damaged:
  case StorageFailure::unsavableRecord:
    // The record is empty when the error named none; the sentence without it then applies. Both
    // names go through a single arg call, which substitutes in one pass, so a "%2" inside a file
    // name stays as text.
    if (!record.isEmpty())
      return QStringLiteral("The library file %1 is damaged (the record %2 can\u2019t be read), so Velmora opened it "
                            "read-only and left it as it is. You can restore a backup from Library settings.")
          .arg(name, quoted(record));
    return QStringLiteral("The library file %1 is damaged, so Velmora opened it read-only and left it as it is. "
                          "You can restore a backup from Library settings.")
        .arg(name);
  case StorageFailure::notALibrary:
    return QStringLiteral("%1 isn\u2019t a Velmora library, so Velmora opened it read-only and left it as it is.")
        .arg(name);
  case StorageFailure::diskFull:
    return QStringLiteral("The disk holding %1 is full, so the library opened read-only. Free some space, then quit "
                          "and open Velmora again.")
        .arg(name);
  case StorageFailure::notWritable:
    return QStringLiteral("Velmora can read %1 but can\u2019t change it, so the library opened read-only. Make sure "
                          "the file and its folder can be written to, then open Velmora again.")
        .arg(name);
  case StorageFailure::inUse:
    return QStringLiteral("%1 is being used by another copy of Velmora, so this one opened it read-only. Quit the "
                          "other copy, then open Velmora again.")
        .arg(name);
  case StorageFailure::diskError:
    return QStringLiteral("A disk error stopped Velmora from reading %1, so the library opened read-only. The file "
                          "was left as it is.")
        .arg(name);
  case StorageFailure::cantOpen:
    return QStringLiteral("Velmora couldn\u2019t open %1, so the library opened read-only. Make sure the file and "
                          "its folder can be read.")
        .arg(name);
  // Leaves the switch for the general sentence below. With no default label, the compiler can warn
  // when a new StorageFailure has no case here.
  case StorageFailure::other: break;
  }
  return QStringLiteral("Velmora couldn\u2019t read %1, so the library opened read-only. The file was left as it is.")
      .arg(name);
}

// Takes no record, unlike the other two: an older library that fails on one record is described as
// damaged as a whole.
QString migratingSentence(StorageFailure failure, const QString& file) {
  const QString name = quoted(file);
  switch (failure) {
  case StorageFailure::damaged:
  case StorageFailure::unsavableRecord:
    return QStringLiteral("Your older library %1 couldn\u2019t be read because it is damaged. It was left as it is, "
                          "and Velmora opened read-only.")
        .arg(name);
  case StorageFailure::notALibrary:
    return QStringLiteral("%1 isn\u2019t a Velmora library. It was left as it is, and Velmora opened read-only.")
        .arg(name);
  case StorageFailure::diskFull:
    return QStringLiteral("Your older library %1 couldn\u2019t be moved into a database because the disk is full. "
                          "It was left as it is; free some space, then open Velmora again.")
        .arg(name);
  case StorageFailure::notWritable:
    return QStringLiteral("Your older library %1 couldn\u2019t be moved into a database because its folder can\u2019t "
                          "be written to. It was left as it is.")
        .arg(name);
  case StorageFailure::inUse:
    return QStringLiteral("Your older library %1 is being used by another copy of Velmora. Quit the other copy, "
                          "then open Velmora again.")
        .arg(name);
  case StorageFailure::diskError:
    return QStringLiteral("A disk error stopped Velmora from moving your older library %1 into a database. It was "
                          "left as it is.")
        .arg(name);
  // These two have no advice of their own and share the general sentence.
  case StorageFailure::cantOpen:
  case StorageFailure::other: break;
  }
  return QStringLiteral("Your older library %1 couldn\u2019t be moved into a database. It was left as it is, and "
                        "Velmora opened read-only.")
      .arg(name);
}

QString savingSentence(StorageFailure failure, const QString& file, const QString& record) {
  const QString name = quoted(file);
  switch (failure) {
  case StorageFailure::diskFull:
    return QStringLiteral("Your latest changes couldn\u2019t be saved to %1 because the disk is full. Free some "
                          "space and Velmora will save them.")
        .arg(name);
  case StorageFailure::notWritable:
    return QStringLiteral("Your latest changes couldn\u2019t be saved because %1 or its folder can\u2019t be written "
                          "to.")
        .arg(name);
  case StorageFailure::damaged:
    return QStringLiteral("Your latest changes couldn\u2019t be saved because %1 is damaged. Restore a backup from "
                          "Library settings to replace it.")
        .arg(name);
  case StorageFailure::notALibrary:
    return QStringLiteral("Your latest changes couldn\u2019t be saved because %1 isn\u2019t a Velmora library.")
        .arg(name);
  case StorageFailure::inUse:
    return QStringLiteral("Your latest changes couldn\u2019t be saved because %1 is being used by another program.")
        .arg(name);
  case StorageFailure::diskError:
    return QStringLiteral("Your latest changes couldn\u2019t be saved because of a disk error while writing %1.")
        .arg(name);
  case StorageFailure::cantOpen:
    return QStringLiteral("Your latest changes couldn\u2019t be saved because %1 couldn\u2019t be opened.").arg(name);
  case StorageFailure::unsavableRecord:
    // Without a name there is nothing to point at, so the break leads to the general sentence at
    // the end.
    if (!record.isEmpty())
      return QStringLiteral("Your latest changes couldn\u2019t be saved to %1: the record %2 can\u2019t be stored.")
          .arg(name, quoted(record));
    break;
  case StorageFailure::other: break;
  }
  return QStringLiteral("Your latest changes couldn\u2019t be saved to %1.").arg(name);
}

} // namespace

// The one place where an error's kind and code become a StorageFailure. Only database codes go to
// the SQLite table and only file system codes to the errno table; the numbers overlap, so mixing
// them would give wrong answers: 13 is a full disk to SQLite but EACCES to Linux.
StorageFailure classify(const StorageError& error) {
  switch (error.kind) {
  case StorageErrorKind::database: return fromSqlite(error.code);
  case StorageErrorKind::corruptFile:
  // Also covers a write refused because the file's last read failed, so the saving sentence
  // suggests restoring a backup.
  case StorageErrorKind::unreadableFile: return StorageFailure::damaged;
  // A record names itself: while saving it couldn't be stored, while opening
  // it couldn't be read (the opening sentence calls that damage).
  case StorageErrorKind::json:
    // The section alone decides; encoding and about fill it in.
    return error.section.isEmpty() ? StorageFailure::damaged : StorageFailure::unsavableRecord;
  case StorageErrorKind::fileSystem:
  case StorageErrorKind::posix: return fromErrno(error.code);
  case StorageErrorKind::libraryInUse: return StorageFailure::inUse;
  case StorageErrorKind::notALibrary: return StorageFailure::notALibrary;
  // Giving up says nothing about the file, so it must not count as damage. readForOpening returns
  // this error before any salvage is tried.
  case StorageErrorKind::abandoned: return StorageFailure::other;
  }
  return StorageFailure::other;
}

QString storageSentence(StorageFailure failure, StorageActivity activity, const QString& file, const QString& record) {
  switch (activity) {
  case StorageActivity::opening: return openingSentence(failure, file, record);
  case StorageActivity::migrating: return migratingSentence(failure, file);
  case StorageActivity::saving: return savingSentence(failure, file, record);
  }
  return {};
}

StorageProblem describe(const StorageError& error, StorageActivity activity, const QString& file) {
  // Joined as section/recordID, so section "a" with id "7" is shown as "a/7". Without a section
  // the record stays empty, and the sentences leave it out.
  const QString record = error.section.isEmpty() ? QString() : error.section + u'/' + error.recordID;
  return {storageSentence(classify(error), activity, file, record), error.description()};
}

// The activity matters only for damage, where it tells an older library from the current one.
// `partly` is tested first and so wins over both.
QString openingHeadline(StorageFailure failure, StorageActivity activity, bool partly) {
  const bool older = activity == StorageActivity::migrating;
  switch (failure) {
  case StorageFailure::damaged:
  case StorageFailure::unsavableRecord:
    if (partly) return QStringLiteral("Part of the library is damaged");
    return older ? QStringLiteral("The older library is damaged") : QStringLiteral("The library is damaged");
  case StorageFailure::notALibrary: return QStringLiteral("This isn\u2019t a Velmora library");
  case StorageFailure::diskFull: return QStringLiteral("The disk is full");
  case StorageFailure::notWritable: return QStringLiteral("The library is read-only");
  case StorageFailure::inUse: return QStringLiteral("The library is in use elsewhere");
  case StorageFailure::diskError: return QStringLiteral("A disk error stopped the library");
  case StorageFailure::cantOpen:
  case StorageFailure::other: break;
  }
  return QStringLiteral("Library couldn\u2019t open");
}

namespace {

// A stretch of the file the reader lost is named by the record it followed
// ("/" at the file's start) and an ellipsis; its words, or none for a
// record's own name.
std::optional<QString> lostStretch(const QString& name) {
  // The space belongs to the marker, so two characters are cut: "a/7 …" becomes "a/7" and reads as
  // the part after that record, while "/ …" leaves "/" and means the start of the file.
  const QString ellipsis = QStringLiteral(" \u2026");
  if (!name.endsWith(ellipsis)) return std::nullopt;
  const QString before = name.chopped(ellipsis.size());
  return before == u"/" ? QStringLiteral("part of the file at its start")
                        : QStringLiteral("part of the file after %1").arg(quoted(before));
}

} // namespace

// Sorts the names into records and lost stretches, words each group, and joins them into one
// sentence. Records come first whatever their order in `damaged`; within each group the order is
// kept.
QString damagedRecordsSentence(const QString& file, const std::vector<QString>& damaged) {
  constexpr std::size_t kNamed = 3;
  QStringList records;
  QStringList stretches;
  for (const QString& name : damaged) {
    if (const std::optional<QString> stretch = lostStretch(name))
      stretches << *stretch;
    else
      records << name;
  }
  QStringList parts;
  if (!records.isEmpty()) {
    QStringList names;
    // Only the first three records are named, to keep the sentence short; damagedRecordsDetail
    // lists them all.
    for (qsizetype i = 0; i < records.size() && std::size_t(i) < kNamed; ++i) names << quoted(records[i]);
    // Five records give three quoted names and a rest of 2, ending in "and 2 more". With no rest,
    // the last comma becomes "and": two records read “a” and “b”, and a single one stays as it is.
    const qsizetype rest = records.size() - names.size();
    QString list = names.join(QStringLiteral(", "));
    if (rest > 0)
      list += QStringLiteral(" and %1 more").arg(rest);
    else if (names.size() > 1)
      list = names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
    // Singular or plural follows the full count of records, not the number named.
    parts << (records.size() == 1 ? QStringLiteral("the record ") : QStringLiteral("the records ")) + list;
  }
  // Stretches are neither capped nor counted in "more"; each becomes a part of its own.
  parts << stretches;
  return QStringLiteral("Velmora couldn\u2019t read %1 in the library file %2, so it opened the rest read-only and "
                        "left the file as it is. You can restore a backup from Library settings.")
      .arg(parts.join(QStringLiteral(" and ")), quoted(file));
}

// One line per entry in the order given, without the limit of three. An empty list gives an empty
// string.
QString damagedRecordsDetail(const std::vector<QString>& damaged) {
  QStringList lines;
  for (const QString& name : damaged) {
    const std::optional<QString> stretch = lostStretch(name);
    QString line = stretch ? *stretch : QStringLiteral("the record ") + quoted(name);
    // Both forms begin with a fixed word, so there is a first letter to capitalize even when the
    // name is empty.
    line[0] = line[0].toUpper();
    lines << line + QStringLiteral(" couldn\u2019t be read.");
  }
  return lines.join(u'\n');
}

QString setAsideNotice(const QString& file, const QString& keptAs) {
  // Both names are substituted in one call, so a percent sign and digit in the first can't be
  // mistaken for the place of the second.
  return QStringLiteral("%1 held no library, most likely because an earlier start was interrupted. It was kept as %2, "
                        "and a new library was started.")
      .arg(quoted(file), quoted(keptAs));
}

QString viewStateResetNotice(const QStringList& records) {
  QStringList names;
  for (const QString& record : records) names << quoted(record);
  return QStringLiteral("Velmora couldn\u2019t restore where you left off (the record %1 was damaged), so it starts "
                        "afresh. Your writing is unchanged.")
      .arg(names.join(QStringLiteral(" and ")));
}

} // namespace velmora

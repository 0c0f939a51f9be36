#pragma once
// What the user reads when library storage fails: one sentence that says
// what happened and names the file, with the storage layer's own words kept
// as the detail the banner folds away. The engine's text ("database or disk
// is full") is never the sentence itself.
//
// classify() sorts a StorageError into what it means for the user; the
// sentence then depends on that and on what was being done: opening the
// library (which then stays read-only), moving an older JSON library into a
// database, or saving (the changes stay in memory and saving is retried).
// Pure functions: no file is looked at.

#include "core/foundation/RawStrings.h"
#include "core/storage/StorageError.h"

#include <QString>
#include <QStringList>

#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

enum class StorageFailure {
  damaged,         // the file's bytes or records can't be read as a library
  notALibrary,     // a database, but not one of ours
  diskFull,        // no space left (or over quota)
  notWritable,     // permissions, a read-only file system or file
  inUse,           // another program or copy holds the file
  diskError,       // the device reported an input/output error
  cantOpen,        // the file couldn't be opened at all
  unsavableRecord, // one record of the library can't be stored
  other,
};

template <>
struct RawStrings<StorageFailure> {
  static constexpr const char* typeName = "StorageFailure";
  static constexpr std::pair<StorageFailure, std::string_view> entries[] = {
      {StorageFailure::damaged, "damaged"},   {StorageFailure::notALibrary, "notALibrary"},
      {StorageFailure::diskFull, "diskFull"}, {StorageFailure::notWritable, "notWritable"},
      {StorageFailure::inUse, "inUse"},       {StorageFailure::diskError, "diskError"},
      {StorageFailure::cantOpen, "cantOpen"}, {StorageFailure::unsavableRecord, "unsavableRecord"},
      {StorageFailure::other, "other"}};
};

enum class StorageActivity { opening, migrating, saving };

StorageFailure classify(const StorageError& error);

// The sentence for a failure while doing `activity` to `file` (a path, shown
// as it is). `record` ("section/id") names the record concerned, when known.
QString storageSentence(StorageFailure failure, StorageActivity activity, const QString& file,
                        const QString& record = {});

struct StorageProblem {
  QString sentence;
  QString detail; // the storage layer's own words

  friend bool operator==(const StorageProblem&, const StorageProblem&) = default;
};

StorageProblem describe(const StorageError& error, StorageActivity activity, const QString& file);

// The few words above the sentence when the library opened read-only: what
// happened ("The disk is full"). `partly`: a damaged library was opened with
// what could be read of it.
QString openingHeadline(StorageFailure failure, StorageActivity activity, bool partly = false);

// A damaged library opened with what could be read: names what couldn't be
// (LibraryDatabase::damagedRecords(): "section/id" rows, "section/id …"
// stretches after a row), at most three of them, and the count of the rest.
QString damagedRecordsSentence(const QString& file, const std::vector<QString>& damaged);
// The same, one line each, every record and stretch of the file that
// couldn't be read, for the details under the sentence.
QString damagedRecordsDetail(const std::vector<QString>& damaged);

// A leftover of an interrupted first start, holding no library, was kept
// under another name and a new library started.
QString setAsideNotice(const QString& file, const QString& keptAs);

// Records of where the view was ("meta/session") couldn't be read and were
// replaced by their defaults.
QString viewStateResetNotice(const QStringList& records);

} // namespace velmora

#pragma once
// The error of library storage: what kind of failure, a code where one exists
// (SQLite's result code, errno), and the sentence shown to the user.
//
// - database: any SQLite failure of a library database. Domain "Velmora
//   library storage", code = sqlite3_errcode, message = sqlite3_errmsg, or
//   "The library database could not be opened." when there is no handle.
// - corruptFile: data met while reading that is not laid out as a library
//   (unsupported version, unknown section, empty value, a read-back that
//   differs from what was written). Carries no detail.
// - json: a JSON document or record could not be read or written. When a
//   database record could not be encoded, `section` and `recordID` name it.
// - fileSystem / posix: the file system's failure (posix carries errno).
// - libraryInUse: another running instance holds the library folder's lock.
// - notALibrary: a database without the library's table (another program's
//   file, or a foreign schema); carries SQLite's words.
// - unreadableFile: an ordinary write to a library file whose last read in
//   this process failed; only the damaged-file replacement may replace it.
// - abandoned: a read given up on its caller's request (the program ending
//   while its library opens); says nothing about the file.

#include "core/foundation/JsonError.h"
#include "core/foundation/RawStrings.h"

#include <QString>

#include <expected>
#include <string_view>
#include <utility>

namespace velmora {

enum class StorageErrorKind {
  database,
  corruptFile,
  json,
  fileSystem,
  posix,
  libraryInUse,
  unreadableFile,
  notALibrary,
  abandoned
};

template <>
struct RawStrings<StorageErrorKind> {
  static constexpr const char* typeName = "StorageErrorKind";
  static constexpr std::pair<StorageErrorKind, std::string_view> entries[] = {
      {StorageErrorKind::database, "database"},
      {StorageErrorKind::corruptFile, "corruptFile"},
      {StorageErrorKind::json, "json"},
      {StorageErrorKind::fileSystem, "fileSystem"},
      {StorageErrorKind::posix, "posix"},
      {StorageErrorKind::libraryInUse, "libraryInUse"},
      {StorageErrorKind::unreadableFile, "unreadableFile"},
      {StorageErrorKind::notALibrary, "notALibrary"},
      {StorageErrorKind::abandoned, "abandoned"}};
};

struct StorageError {
  StorageErrorKind kind = StorageErrorKind::fileSystem;
  int code = 0;
  QString message;
  // For a record that could not be encoded into, or decoded from, a library
  // database: its section and id.
  QString section;
  QString recordID;

  // The localized description: the sentence callers show.
  QString description() const { return message; }
  // "Velmora library storage" for database errors, else empty.
  QString domain() const;

  static StorageError corruptFile();
  static StorageError json(const JsonError& error);
  static StorageError encoding(const JsonError& error, const QString& section, const QString& recordID);
  static StorageError fileSystem(QString message, int code = 0);
  static StorageError posix(int errorNumber);
  static StorageError libraryInUse(const QString& folder);
  static StorageError unreadableFile();
  static StorageError notALibrary(QString engineMessage);
  static StorageError abandoned();
  // The same error, naming the record it concerns.
  StorageError about(QString section, QString recordID) &&;

  friend bool operator==(const StorageError&, const StorageError&) = default;
};

template <class T>
using StorageResult = std::expected<T, StorageError>;

} // namespace velmora

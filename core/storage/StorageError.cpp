/*
 * Builds storage errors with their user-facing sentence already inside, so callers can pass the
 * value up through a StorageResult and show it as it is. The code stays 0 unless a factory is
 * given one, and section and recordID stay empty except through encoding and about. classify in
 * StorageSentences.cpp reads kind, code and section to choose its wording.
 */
#include "core/storage/StorageError.h"

#include <cstring>

namespace velmora {

QString StorageError::domain() const {
  return kind == StorageErrorKind::database ? QStringLiteral("Velmora library storage") : QString();
}

StorageError StorageError::corruptFile() {
  // The platform's standard sentence for corrupt data; no detail is added.
  return {StorageErrorKind::corruptFile,
          0,
          QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format."),
          {},
          {}};
}

StorageError StorageError::json(const JsonError& error) {
  return {StorageErrorKind::json, 0, error.description(), {}, {}};
}

StorageError StorageError::encoding(const JsonError& error, const QString& section, const QString& recordID) {
  // An empty path drops the whole " at …" part, so the sentence runs straight from "saved" to the
  // colon.
  const QString where = error.path.isEmpty() ? QString() : QStringLiteral(" at %1").arg(error.path);
  return {StorageErrorKind::json, 0,
          QStringLiteral("The %1 record \u201c%2\u201d could not be saved%3: %4")
              .arg(section, recordID, where, error.message),
          section, recordID};
}

// With the default code of 0, classify finds no matching errno and answers other.
StorageError StorageError::fileSystem(QString message, int code) {
  return {StorageErrorKind::fileSystem, code, std::move(message), {}, {}};
}

StorageError StorageError::posix(int errorNumber) {
  // strerror answers in the locale's encoding, hence the local 8-bit conversion.
  return {StorageErrorKind::posix, errorNumber, QString::fromLocal8Bit(std::strerror(errorNumber)), {}, {}};
}

StorageError StorageError::libraryInUse(const QString& folder) {
  return {StorageErrorKind::libraryInUse,
          0,
          QStringLiteral("Another copy of Velmora is already using the library in \u201c%1\u201d. Quit it and "
                         "try again.")
              .arg(folder),
          {},
          {}};
}

StorageError StorageError::unreadableFile() {
  return {StorageErrorKind::unreadableFile,
          0,
          QStringLiteral("The library file couldn\u2019t be read, so it wasn\u2019t overwritten. Restore a backup "
                         "to replace it."),
          {},
          {}};
}

StorageError StorageError::notALibrary(QString engineMessage) {
  return {StorageErrorKind::notALibrary, 0, std::move(engineMessage), {}, {}};
}

StorageError StorageError::abandoned() {
  return {StorageErrorKind::abandoned, 0, QStringLiteral("The reading was given up."), {}, {}};
}

// Callable only on an rvalue, as in std::move(error).about(…); the source is left moved-from.
StorageError StorageError::about(QString sectionName, QString id) && {
  section = std::move(sectionName);
  recordID = std::move(id);
  return std::move(*this);
}

} // namespace velmora

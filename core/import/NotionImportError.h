#pragma once
// The failures of a Notion import.
//
// NotionImportError is the import's own error: one of six cases, each with the
// sentence the user reads (description()). A failure of one page file becomes
// an issue carrying that sentence; a failure of the export as a whole ends the
// preparation.
//
// NotionImportFailure is what a whole-export step returns: an import error,
// the cancellation (which the sheet never shows), or a failure of the file
// system or the ZIP reader passed through with its own message.

#include <QString>

#include <expected>
#include <variant>

namespace velmora {

struct NotionImportError {
  enum class Kind { invalidText, message, invalidArchive, unsafePath, tooLarge, noPages };

  Kind kind = Kind::message;
  // The export path of invalidText, the sentence of message; empty otherwise.
  QString payload;

  static NotionImportError invalidText(QString path) { return {Kind::invalidText, std::move(path)}; }
  static NotionImportError message(QString text) { return {Kind::message, std::move(text)}; }
  static NotionImportError invalidArchive() { return {Kind::invalidArchive, {}}; }
  static NotionImportError unsafePath() { return {Kind::unsafePath, {}}; }
  static NotionImportError tooLarge() { return {Kind::tooLarge, {}}; }
  static NotionImportError noPages() { return {Kind::noPages, {}}; }

  // The sentence shown unchanged to the user; always present.
  QString description() const;

  friend bool operator==(const NotionImportError&, const NotionImportError&) = default;
};

// A preparation stopped because its cancellation flag was set.
struct NotionImportCancelled {
  friend bool operator==(const NotionImportCancelled&, const NotionImportCancelled&) = default;
};

// A failure of the file system or of the ZIP reader: its own message, errno
// (or the reader's error code) and the file concerned.
struct NotionSystemError {
  QString message;
  int code = 0;
  QString path;

  friend bool operator==(const NotionSystemError&, const NotionSystemError&) = default;
};

struct NotionImportFailure {
  std::variant<NotionImportError, NotionImportCancelled, NotionSystemError> value;

  NotionImportFailure() = default;
  NotionImportFailure(NotionImportError error) : value(std::move(error)) {}
  NotionImportFailure(NotionImportCancelled cancelled) : value(cancelled) {}
  NotionImportFailure(NotionSystemError error) : value(std::move(error)) {}

  bool isCancellation() const { return std::holds_alternative<NotionImportCancelled>(value); }
  // The import error, or null for the other two kinds.
  const NotionImportError* importError() const { return std::get_if<NotionImportError>(&value); }
  // The import error's sentence, or the system's message; empty for a
  // cancellation.
  QString description() const;

  // errno as a failure naming the file concerned.
  static NotionImportFailure system(int errorNumber, const QString& path);

  friend bool operator==(const NotionImportFailure&, const NotionImportFailure&) = default;
};

template <class T>
using NotionOutcome = std::expected<T, NotionImportFailure>;

} // namespace velmora

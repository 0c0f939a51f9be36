/*
 * Turns the failures of an import into text: a whole-export failure delegates to the import error
 * it holds or passes on the system's message.
 */
#include "core/import/NotionImportError.h"

#include <system_error>

namespace velmora {

QString NotionImportError::description() const {
  // Two cases read the payload, and the other four have fixed sentences. The return after the
  // switch is reached only by a value outside the enum.
  switch (kind) {
  case Kind::invalidText:
    return QStringLiteral("\u201C") + payload + QStringLiteral("\u201D isn\u2019t readable as UTF-8 or UTF-16 text.");
  case Kind::message: return payload;
  case Kind::invalidArchive:
    return QStringLiteral("This ZIP is incomplete, damaged, encrypted, or uses an unsupported format. Download a "
                          "fresh Notion export and try again.");
  case Kind::unsafePath:
    return QStringLiteral("This export contains unsafe or conflicting file paths. Nothing was imported.");
  case Kind::tooLarge:
    return QStringLiteral("This export exceeds the import limits. Export smaller groups of pages from Notion and "
                          "import them separately.");
  case Kind::noPages:
    return QStringLiteral(
        "No Notion pages were found. Choose an HTML or Markdown & CSV export with subpages included.");
  }
  return payload;
}

QString NotionImportFailure::description() const {
  if (const auto* error = std::get_if<NotionImportError>(&value)) return error->description();
  if (const auto* error = std::get_if<NotionSystemError>(&value)) return error->message;
  // A cancellation matches neither alternative and ends here.
  return {};
}

NotionImportFailure NotionImportFailure::system(int errorNumber, const QString& path) {
  // The path is stored beside the message, not in it, so description() doesn't name the file.
  return NotionSystemError{QString::fromStdString(std::system_category().message(errorNumber)), errorNumber, path};
}

} // namespace velmora

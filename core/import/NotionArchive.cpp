/*
 * Copies an export into a folder of files named by their digest and returns one record per stored
 * path. extract() prepares the folder, chooses the folder or ZIP walk and gives it an
 * ArchiveSaver. The walk calls save() for a file and passes a reader, which pushes the content
 * chunk by chunk into the consumer save() supplies. Failures raised along the way surface as
 * extract()'s result through catching(). The saver keeps the names seen, the running total and the
 * records, so it serves a single extraction.
 */
#include "core/import/NotionArchive.h"

#include "core/foundation/Identifiers.h"
#include "core/import/ImportFiles.h"
#include "core/import/NotionArchiveSaver.h"
#include "core/import/NotionImportThrow.h"
#include "core/import/Sha256.h"

#include <QStringList>

namespace velmora {

namespace notion_detail {
void extractFolder(const QString& source, ArchiveSaver& saver);
void extractZip(const QString& source, std::int64_t fileLimit, ArchiveSaver& saver);
} // namespace notion_detail

namespace NotionArchive {

std::expected<QString, NotionImportError> normalizedPath(const QString& path) {
  QString text = path;
  // Done before the checks, so that they see one kind of separator: "a\..\b" is split and refused
  // like "a/../b".
  text.replace(QLatin1Char('\\'), QLatin1Char('/'));
  text = text.normalized(QString::NormalizationForm_C);
  const auto unsafe = std::unexpected(NotionImportError::unsafePath());
  if (text.startsWith(QLatin1Char('/'))) return unsafe;
  if (text.contains(QChar(0))) return unsafe;
  // Refuses "C:/x" and also "C:x"; the bound of 0x80 limits isLetter() to ASCII letters.
  if (text.size() >= 2 && text[1] == QLatin1Char(':') && text[0].unicode() < 0x80 && text[0].isLetter()) return unsafe;
  if (text.toUtf8().size() > 32767) return unsafe;
  QStringList kept;
  for (const QStringView component : QStringView(text).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    // Refused rather than resolved, even where the result would stay inside, as in "a/../b". By
    // contrast "./a//b" simply becomes "a/b".
    if (component == u"..") return unsafe;
    if (component != u".") kept.append(component.toString());
  }
  return kept.join(QLatin1Char('/'));
}

NotionOutcome<std::vector<NotionImportFile>> extract(const QString& source, const QString& destination,
                                                     const Limits& limits, const Progress& progress,
                                                     const Cancelled& cancelled) {
  using namespace notion_detail;
  return catching([&] {
    const QString filesFolder = destination + QStringLiteral("/files");
    take(ImportFiles::makeFolders(filesFolder, 0700));
    const ImportFiles::Existence kind = ImportFiles::existence(source);
    if (kind == ImportFiles::Existence::missing)
      raise(NotionImportError::message(QStringLiteral("The export is no longer available. Choose it again.")));
    ArchiveSaver saver(filesFolder, limits, progress, cancelled);
    if (kind == ImportFiles::Existence::folder)
      extractFolder(source, saver);
    else
      extractZip(source, limits.files, saver);
    return saver.takeFiles();
  });
}

} // namespace NotionArchive

namespace notion_detail {

QString normalizedOrThrow(const QString& path) {
  auto normalized = NotionArchive::normalizedPath(path);
  if (!normalized) raise(normalized.error());
  return *normalized;
}

ArchiveSaver::ArchiveSaver(QString filesFolder, NotionArchive::Limits limits, const NotionArchive::Progress& progress,
                           const NotionArchive::Cancelled& cancelled)
    : filesFolder_(std::move(filesFolder)), limits_(limits), progress_(progress), cancelled_(cancelled) {}

void ArchiveSaver::checkCancelled() const {
  if (cancelled_ && cancelled_()) raise(NotionImportCancelled{});
}

// Checks the name and the declared size before creating a file, then holds the actual bytes to
// that size as they arrive. The record is added only once the content is in place under its
// digest.
void ArchiveSaver::save(const QString& path, std::int64_t declaredSize, const Reader& read) {
  checkCancelled();
  const QString normalized = normalizedOrThrow(path);
  // Compares normalized paths, so "a\b" and "a/b" in one export count as a repeat.
  if (normalized.isEmpty() || saved_.contains(normalized)) raise(NotionImportError::unsafePath());
  saved_.insert(normalized);
  // The order matters: once declaredSize is known to lie between 0 and fileBytes, it can be
  // subtracted from totalBytes without overflow, whereas adding it to total_ might overflow. With
  // a limit of 100 and 90 stored, a file of 20 is refused because 90 > 80.
  if (static_cast<std::int64_t>(files_.size()) >= limits_.files || declaredSize < 0 ||
      declaredSize > limits_.fileBytes || total_ > limits_.totalBytes - declaredSize)
    raise(NotionImportError::tooLarge());

  const QString temporary = filesFolder_ + QStringLiteral("/.part-") + newIdentifier();
  auto created = ImportFiles::createExclusive(temporary, 0600);
  if (!created)
    raise(NotionImportError::message(QStringLiteral("There isn\u2019t enough space to prepare this export.")));
  ImportFiles::FileHandle output = std::move(*created);
  Sha256 digest;
  std::int64_t written = 0;

  read([&](QByteArrayView chunk) {
    checkCancelled();
    // Counted before the write, so the chunk that breaks a limit never reaches the disk.
    written += chunk.size();
    if (written > declaredSize || written > limits_.fileBytes || total_ > limits_.totalBytes - written)
      raise(NotionImportError::tooLarge());
    take(ImportFiles::writeAll(output, chunk.data(), chunk.size()));
    digest.add(chunk);
  });
  // An excess was already raised inside the consumer, so only a shortfall gets here, such as 7
  // bytes where 10 were declared.
  if (written != declaredSize) raise(NotionImportError::invalidArchive());

  const QString storedName = digest.hex();
  // Before the move, so that an error reported by close() keeps the file from being taken under
  // its digest.
  take(output.close());
  const QString final = filesFolder_ + QLatin1Char('/') + storedName;
  // An equal digest means equal content: the stored file is kept, and both records name it.
  if (ImportFiles::existence(final) != ImportFiles::Existence::missing)
    take(ImportFiles::removeFile(temporary));
  else
    take(ImportFiles::moveFile(temporary, final));

  // Repeated content counts in full here, although it takes up space only once.
  total_ += declaredSize;
  files_.push_back({normalized, storedName, declaredSize});
  if (progress_) progress_(static_cast<std::int64_t>(files_.size()));
}

} // namespace notion_detail

} // namespace velmora

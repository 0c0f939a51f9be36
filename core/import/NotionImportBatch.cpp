/*
 * Runs the preparation of an import as one unit of work inside a single batch folder. prepare
 * extracts the source, lets openNestedArchives extend the file list, has parse build the plan from
 * it, then keeps the archive and writes the report. The helpers report failure through raise and
 * take, which leave the current step at once; catching in prepare turns that into the returned
 * outcome. The order matters, since the plan must exist before its archive path is set, and the
 * report is encoded from the plan after that.
 */
#include "core/import/NotionImportBatch.h"

#include "core/foundation/Identifiers.h"
#include "core/import/ImportFiles.h"
#include "core/import/NotionArchive.h"
#include "core/import/NotionIdentity.h"
#include "core/import/NotionImportReport.h"
#include "core/import/NotionImportThrow.h"

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::NotionImporter {

using notion_detail::raise;
using notion_detail::take;

namespace {

// The limits cover the outer export and its nested archives together; openNestedArchives passes on
// only what is left of them.
constexpr std::int64_t kFiles = 100'000;
constexpr std::int64_t kFileBytes = 1'073'741'824;
constexpr std::int64_t kTotalBytes = 8'589'934'592;
constexpr qsizetype kCopyChunk = 1'048'576;

QString lowerExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // The slash test keeps a dot in a folder name from counting, so "a.zip/readme" has no extension.
  if (dot < 0 || dot < path.lastIndexOf(QLatin1Char('/'))) return {};
  return path.sliced(dot + 1).toLower();
}

QString lastComponent(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  // Without a slash lastIndexOf gives -1, and slicing from 0 keeps the whole name.
  // "/exports/Team/" gives "Team"; a lone "/" gives an empty name.
  return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot is part of the name, so ".zip" stays whole, while "Team.v2.zip" loses only its
  // last extension.
  return dot <= 0 ? name : name.first(dot);
}

void checkCancelled(const Cancelled& cancelled) {
  // An unset callback means the work can't be cancelled.
  if (cancelled && cancelled()) raise(NotionImportCancelled{});
}

// Step 2: the archives of an export that holds nothing but archives.
void openNestedArchives(std::vector<NotionImportFile>& files, const QString& batch, const Cancelled& cancelled) {
  if (std::any_of(files.begin(), files.end(), [](const NotionImportFile& file) { return isPage(file.path); })) return;
  std::vector<NotionImportFile> archives;
  for (const NotionImportFile& file : files)
    if (lowerExtension(file.path) == u"zip") archives.push_back(file);
  // Outside the range of 1 to 100 archives the list goes on to parse unchanged; too many archives
  // is not an error at this point.
  if (archives.empty() || archives.size() > static_cast<std::size_t>(kMaximumNestedArchives)) return;

  QSet<QString> known;
  std::int64_t bytes = 0;
  for (const NotionImportFile& file : files) {
    known.insert(file.path);
    bytes += file.bytes;
  }
  std::vector<NotionImportFile> nested;
  for (const NotionImportFile& archive : archives) {
    checkCancelled(cancelled);
    const QString working = batch + QStringLiteral("/part-") + archive.storedName;
    // The outer files, archives included, count against the budget. With 40 outer files and 3 from
    // the first archive, the second may hold 100,000 - 43 = 99,957.
    const std::int64_t remainingFiles = kFiles - static_cast<std::int64_t>(files.size() + nested.size());
    const std::int64_t remainingBytes = kTotalBytes - bytes;
    if (remainingFiles <= 0 || remainingBytes <= 0) raise(NotionImportError::tooLarge());
    const std::vector<NotionImportFile> inner =
        take(NotionArchive::extract(batch + QStringLiteral("/files/") + archive.storedName, working,
                                    {remainingFiles, kFileBytes, remainingBytes}, {}, cancelled));
    for (const NotionImportFile& file : inner) {
      // The set spans the outer files and the archives handled before, so two parts that list the
      // same path end the import.
      if (known.contains(file.path)) raise(NotionImportError::unsafePath());
      known.insert(file.path);
      const QString from = working + QStringLiteral("/files/") + file.storedName;
      const QString to = batch + QStringLiteral("/files/") + file.storedName;
      // Records can share a stored name. Once the first has been moved, the source is missing for
      // the second, and an existing target is left as it is; both records still join the list.
      if (ImportFiles::existence(from) != ImportFiles::Existence::missing &&
          ImportFiles::existence(to) == ImportFiles::Existence::missing)
        take(ImportFiles::moveFile(from, to));
      // Bytes are counted per record, even when nothing was moved.
      bytes += file.bytes;
      nested.push_back(file);
    }
    // This also discards the copies that were not moved because their target existed.
    take(ImportFiles::removeTree(working));
  }
  // Appending after the loop keeps the count of `files` steady while `nested` is added to it, so
  // nothing is counted twice.
  files.insert(files.end(), nested.begin(), nested.end());
}

// Step 4: a byte copy of the chosen archive.
QString keepArchive(const QString& source, const QString& batch, const Cancelled& cancelled) {
  const QString copy = batch + QLatin1Char('/') + kOriginalArchiveName;
  auto input = ImportFiles::openForReading(source);
  if (!input) raise(input.error().failure);
  const int fd = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) raise(NotionImportFailure::system(errno, copy));
  ImportFiles::FileHandle output(fd, copy);
  // The mode given to open is narrowed by the umask and ignored for an existing file; fchmod sets
  // it exactly.
  if (::fchmod(fd, 0600) != 0) raise(NotionImportFailure::system(errno, copy));
  QByteArray buffer(kCopyChunk, Qt::Uninitialized);
  std::int64_t total = 0;
  for (;;) {
    const qsizetype got = take(ImportFiles::readSome(*input, buffer.data(), buffer.size()));
    if (got == 0) break;
    checkCancelled(cancelled);
    total += got;
    // Tested before the write, so the copy never grows past the limit. This measures the archive
    // itself, apart from the budget for its extracted files.
    if (total > kTotalBytes) raise(NotionImportError::tooLarge());
    take(ImportFiles::writeAll(output, buffer.constData(), got));
  }
  // Closing explicitly lets a write error that surfaces only at close end the import.
  take(output.close());
  return copy;
}

} // namespace

NotionOutcome<NotionImportPlan> prepare(const QString& source, const QString& root, const TextProgress& progress,
                                        const Cancelled& cancelled, const NotionConversionSettings& settings) {
  // The id and path are made outside the guarded work, because the clean-up after a failure needs
  // the path.
  const QString batchID = newIdentifier();
  const QString batch = root + QLatin1Char('/') + batchID;
  auto outcome = notion_detail::catching([&] {
    std::vector<NotionImportFile> files = take(NotionArchive::extract(
        source, batch, {kFiles, kFileBytes, kTotalBytes},
        [&](std::int64_t count) {
          if (progress) progress(QStringLiteral("Reading %1 files\u2026").arg(count));
        },
        cancelled));
    openNestedArchives(files, batch, cancelled);
    NotionImportPlan plan =
        take(parse(files, batch, batchID, withoutExtension(lastComponent(source)), progress, cancelled, settings));
    if (lowerExtension(lastComponent(source)) == u"zip") {
      if (progress) progress(QStringLiteral("Keeping the original export\u2026"));
      plan.sourceArchive = keepArchive(source, batch, cancelled);
    }
    const auto report = encodeImportReport(NotionImportManifest::of(plan));
    // The encoder has its own error type, so its description is carried over as the text of a
    // message error.
    if (!report) raise(NotionImportError::message(report.error().description()));
    take(ImportFiles::writeAtomically(batch + QLatin1Char('/') + kImportReportName, *report, 0600));
    return plan;
  });
  // The result of the removal is dropped so that the caller gets the error that stopped the work.
  if (!outcome) (void)ImportFiles::removeTree(batch);
  return outcome;
}

} // namespace velmora::NotionImporter

// libFuzzer entry point for the safe extraction of a Notion export: any bytes,
// written to a file and read as the chosen ZIP, must be stored under the
// limits or refused with an import error, never crash, hang, write outside
// the destination's "files" folder or store a path that breaks the rules.
#include "core/import/NotionArchive.h"
#include "core/import/Sha256.h"

#include "ReaderInvariants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1'000'000) return 0;
  QTemporaryDir dir;
  const QString source = dir.path() + QStringLiteral("/export.zip");
  {
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  const QString destination = dir.path() + QStringLiteral("/batch");
  // Small limits, so that bombs and long lists are refused quickly.
  const NotionArchive::Limits limits{64, 1 << 20, 4 << 20};
  const auto files = NotionArchive::extract(source, destination, limits, {}, [] { return false; });

  // Nothing but "files" (and the source) may appear, whatever the outcome.
  const QStringList top = QDir(destination).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  fuzzing::require(top.isEmpty() || top == QStringList{QStringLiteral("files")});
  const QStringList stored =
      QDir(destination + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& name : stored)
    fuzzing::require(!QFileInfo(destination + QStringLiteral("/files/") + name).isDir());

  if (!files) {
    fuzzing::require(files.error().importError() != nullptr || !files.error().description().isEmpty());
    return 0;
  }
  fuzzing::require(static_cast<std::int64_t>(files->size()) <= limits.files);
  std::int64_t total = 0;
  for (const NotionImportFile& file : *files) {
    const auto normalized = NotionArchive::normalizedPath(file.path);
    fuzzing::require(normalized && *normalized == file.path && !file.path.isEmpty());
    fuzzing::require(file.bytes >= 0 && file.bytes <= limits.fileBytes);
    total += file.bytes;
    QFile storedFile(destination + QStringLiteral("/files/") + file.storedName);
    fuzzing::require(storedFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = storedFile.readAll();
    fuzzing::require(bytes.size() == file.bytes && Sha256::hexOf(bytes) == file.storedName);
  }
  fuzzing::require(total <= limits.totalBytes);
  return 0;
}

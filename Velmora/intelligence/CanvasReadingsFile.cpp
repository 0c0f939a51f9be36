/*
 * Converts the readings to and from JSON bytes and decides which of them are worth keeping.
 * readFile and writeFile wrap read and write with file access, and a failure on either way ends in
 * an empty result or false.
 */
#include "Velmora/intelligence/CanvasReadingsFile.h"

#include "core/foundation/PrivateFiles.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"

#include <QDir>
#include <QFile>

namespace velmora::CanvasReadingsFile {

QString path(const QString& libraryFolder) {
  return QDir(libraryFolder).filePath(QStringLiteral("canvas-readings.json"));
}

CanvasReadingRecords read(const QByteArray& bytes) {
  auto records = decodeJson<CanvasReadingRecords>(bytes);
  return records ? std::move(*records) : CanvasReadingRecords();
}

QByteArray write(const CanvasReadingRecords& records) {
  auto encoded = encodeJson(records);
  return encoded ? *encoded : QByteArray();
}

CanvasReadingRecords readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return read(file.readAll());
}

bool writeFile(const QString& path, const CanvasReadingRecords& records) {
  const QByteArray bytes = write(records);
  // Records that fail to encode come back as empty bytes; stopping here leaves the file on disk as
  // it was.
  if (bytes.isEmpty()) return false;
  return PrivateFiles::writeWhole(path, bytes).has_value();
}

CanvasReadingRecords pruned(CanvasReadingRecords records, const Collection& library) {
  std::erase_if(records, [&](const auto& entry) {
    const auto& [key, record] = entry;
    if (!record.sourceID.startsWith(QLatin1String("t:"))) return true;
    // Drops the two-character prefix: "t:abc" looks up the thought "abc".
    const Thought* thought = library.thoughts.find(record.sourceID.mid(2));
    if (!thought || thought->trashed) return true;
    // Empty pieces before the first "/" are skipped, as a path would.
    const QString workspace = key.section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    // A key "ws1/t:abc" is kept while the library holds "ws1".
    return !library.workspaces.contains(workspace);
  });
  return records;
}

} // namespace velmora::CanvasReadingsFile

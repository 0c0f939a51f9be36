/*
 * Converts the map of fetched records to JSON bytes and back, with a pair of functions that do the
 * same against a file. read() and write() touch no disk, and readFile() and writeFile() wrap them.
 * The member names must stay the same on both sides, because one record that read() cannot accept
 * discards the whole map.
 */
#include "Velmora/links/LinkMetadataCache.h"

#include "core/foundation/PrivateFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::LinkMetadataCache {

namespace metadata_cache {

// A cache beyond this is not ours to read: 400 records of a title and a small
// icon each stay far below it.
constexpr qint64 kLargestFile = 64 * 1024 * 1024;

} // namespace metadata_cache

// Records gather in a local map, so a rejection part way through hands out nothing. An object
// without members is valid and gives an empty map, which differs from nullopt.
std::optional<LinkMetadataMap> read(const QByteArray& bytes) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  LinkMetadataMap entries;
  entries.reserve(object.size());
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!it.value().isObject()) return std::nullopt;
    const QJsonObject record = it.value().toObject();
    const QJsonValue fetched = record.value(QLatin1String("fetched"));
    if (!fetched.isDouble()) return std::nullopt;
    LinkMetadataEntry entry;
    entry.fetched = Timestamp{fetched.toDouble()};
    // Only a missing member counts as absent. A title that is present but null is not a string and
    // rejects the file; the icon follows the same rule.
    if (const QJsonValue title = record.value(QLatin1String("title")); !title.isUndefined()) {
      if (!title.isString()) return std::nullopt;
      entry.title = title.toString();
    }
    if (const QJsonValue icon = record.value(QLatin1String("icon")); !icon.isUndefined()) {
      if (!icon.isString()) return std::nullopt;
      // Without the abort option Qt skips invalid characters and would return damaged image bytes
      // as if they were good.
      const auto decoded =
          QByteArray::fromBase64Encoding(icon.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
      if (!decoded) return std::nullopt;
      entry.icon = decoded.decoded;
    }
    entries.insert(it.key(), std::move(entry));
  }
  return entries;
}

QByteArray write(const LinkMetadataMap& entries) {
  QJsonObject object;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    QJsonObject record;
    // Absent values are left out rather than written as null, which read() would refuse.
    if (it->title) record.insert(QLatin1String("title"), *it->title);
    if (it->icon) record.insert(QLatin1String("icon"), QString::fromLatin1(it->icon->toBase64()));
    record.insert(QLatin1String("fetched"), it->fetched.seconds);
    object.insert(it.key(), record);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LinkMetadataMap> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Checked before readAll(), so an oversized file is never loaded into memory. A file of exactly
  // the limit is still read.
  if (file.size() > metadata_cache::kLargestFile) return std::nullopt;
  return read(file.readAll());
}

bool writeFile(const QString& path, const LinkMetadataMap& entries) {
  // The addresses the user linked: theirs alone.
  return PrivateFiles::writeWhole(path, write(entries)).has_value();
}

} // namespace velmora::LinkMetadataCache

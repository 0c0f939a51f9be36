/*
 * Turns naming records to and from JSON and reads and writes that JSON in one file. decode() and
 * encode() are plain conversions; load() and save() run them, and the file access, inside tasks
 * posted to the object's queue, so neither call waits on the disk. The tasks hold their own copy
 * of the path and share nothing else with the object. load() hands its result back through a
 * promise, while save() reports nothing.
 */
#include "Velmora/intelligence/NamingRecords.h"

#include "core/foundation/Pending.h"
#include "core/foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace velmora {

namespace namingContext {

std::optional<NamingRecords> decode(const QByteArray& json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  NamingRecords records;
  const QJsonObject object = document.object();
  for (auto entry = object.begin(); entry != object.end(); ++entry) {
    if (!entry.value().isObject()) return std::nullopt;
    const QJsonObject fields = entry.value().toObject();
    const QJsonValue text = fields.value(QStringLiteral("text"));
    const QJsonValue title = fields.value(QStringLiteral("title"));
    if (!text.isString() || !title.isString()) return std::nullopt;
    NamingRecord record{text.toString(), title.toString(), std::nullopt};
    if (fields.contains(QStringLiteral("policyVersion"))) {
      const QJsonValue version = fields.value(QStringLiteral("policyVersion"));
      const double number = version.toDouble(std::nan(""));
      if (!version.isDouble() || number != std::trunc(number) || std::abs(number) > 9.0e15) return std::nullopt;
      record.policyVersion = std::int64_t(number);
    }
    records.insert(entry.key(), std::move(record));
  }
  return records;
}

QByteArray encode(const NamingRecords& records) {
  QJsonObject object;
  // QHash has no fixed order, but QJsonObject sorts its keys, so equal records give the same
  // bytes.
  for (auto entry = records.begin(); entry != records.end(); ++entry) {
    QJsonObject fields{{QStringLiteral("text"), entry->text}, {QStringLiteral("title"), entry->title}};
    if (entry->policyVersion) fields.insert(QStringLiteral("policyVersion"), qint64(*entry->policyVersion));
    object.insert(entry.key(), fields);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace namingContext

NamingContextFile::NamingContextFile(QString file) : file_(std::move(file)), queue_(std::make_unique<TaskQueue>()) {}

NamingContextFile::~NamingContextFile() {
  queue_.reset();
}

Pending<NamingRecords> NamingContextFile::load() {
  auto promise = std::make_shared<Promise<NamingRecords>>();
  Pending<NamingRecords> future = promise->pending();
  queue_->post([promise, file = file_] {
    QFile source(file);
    NamingRecords records;
    if (source.open(QIODevice::ReadOnly))
      if (std::optional<NamingRecords> read = namingContext::decode(source.readAll())) records = std::move(*read);
    promise->fulfil(std::move(records));
  });
  return future;
}

void NamingContextFile::save(NamingRecords records) {
  queue_->post([records = std::move(records), file = file_] {
    [[maybe_unused]] const auto written = PrivateFiles::writeWhole(file, namingContext::encode(records));
  });
}

} // namespace velmora

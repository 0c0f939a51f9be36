#pragma once
// The service's own secret: 32 bytes from the system's secure generator in
// "service.key" in the data folder, made on the first start (its owner's
// only, written whole before it is used) and read on every later start.
// Sign-in codes are kept only as keyed digests under it, so whoever reads
// the database without it cannot try the million codes against them. A key
// file that is missing or damaged is made anew; `madeNow` then says that
// codes kept under an earlier key (or none) can no longer be checked.

#include "sync-service/service/DurableFile.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace velmora::service {

struct ServiceKey {
  QByteArray bytes;
  bool madeNow = false;

  static constexpr qsizetype kBytes = 32;
  static QString fileName() { return QStringLiteral("service.key"); }
};

std::expected<ServiceKey, QString> loadServiceKey(const QString& dataFolder, const DiskCalls& disk);

} // namespace velmora::service

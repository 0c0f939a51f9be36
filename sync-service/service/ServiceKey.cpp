/*
 * Gives the service its key, either read from the data folder or drawn and stored durably first,
 * so that a key is returned only once it is on file.
 */
#include "sync-service/service/ServiceKey.h"

#include "core/foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstring>

namespace velmora::service {

std::expected<ServiceKey, QString> loadServiceKey(const QString& dataFolder, const DiskCalls& disk) {
  const QString path = QDir(dataFolder).filePath(ServiceKey::fileName());
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    // Asks for one byte more than a key has, so a longer file shows: one of 40 bytes yields 33,
    // not 32, and is replaced.
    QByteArray bytes = existing.read(ServiceKey::kBytes + 1);
    if (bytes.size() == ServiceKey::kBytes) {
      (void)PrivateFiles::restrict(path, PrivateFiles::kFileMode);
      return ServiceKey{std::move(bytes), false};
    }
  }

  QByteArray bytes(ServiceKey::kBytes, Qt::Uninitialized);
  // The generator fills whole 32-bit words, here 32 / 4 = 8, so kBytes has to stay a multiple of
  // 4.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                       reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
  const auto failed = [&](int code) {
    return std::unexpected(QStringLiteral("The service’s key %1 couldn’t be written: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(code))));
  };
  auto file = DurableFile::begin(path, disk);
  if (!file) return failed(file.error());
  if (auto written = file->write(bytes); !written) return failed(written.error());
  if (auto committed = file->commit(); !committed) return failed(committed.error());
  return ServiceKey{std::move(bytes), true};
}

} // namespace velmora::service

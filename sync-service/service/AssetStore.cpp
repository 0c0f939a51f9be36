#include "sync-service/service/AssetStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace velmora::service {

AssetUpload::AssetUpload(const QString& path, QString id, std::int64_t length)
    : file_(path), id_(std::move(id)), length_(length) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  opened_ = file_.open(QIODevice::WriteOnly);
}

bool AssetUpload::write(QByteArrayView bytes) {
  if (failed_ || !opened_) return false;
  hash_.addData(bytes);
  received_ += bytes.size();
  if (file_.write(bytes.constData(), bytes.size()) != bytes.size()) failed_ = true;
  return !failed_;
}

ServiceReply AssetUpload::finish() {
  if (!opened_ || failed_) {
    abandon();
    return ServiceReply::error(507, QStringLiteral("The service has no room for this file."));
  }
  if (received_ != length_ || QString::fromLatin1(hash_.result().toHex()) != id_) {
    abandon();
    return ServiceReply::error(400, QStringLiteral("The file’s bytes don’t match its name."));
  }
  if (!file_.commit()) return ServiceReply::error(507, QStringLiteral("The service has no room for this file."));
  return ServiceReply::json("{\"ok\":true}", 201);
}

void AssetUpload::abandon() {
  if (opened_) file_.cancelWriting();
  if (file_.isOpen()) file_.commit(); // a cancelled save only closes its temporary file
  opened_ = false;
}

bool AssetStore::isAssetID(QStringView id) {
  if (id.size() != 64) return false;
  for (QChar c : id)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

QString AssetStore::path(const QString& accountID, const QString& assetID) const {
  return folder_ + QStringLiteral("/assets/") + accountID + u'/' + assetID;
}

std::optional<std::int64_t> AssetStore::size(const QString& accountID, const QString& assetID) const {
  const QFileInfo info(path(accountID, assetID));
  if (!info.isFile()) return std::nullopt;
  return info.size();
}

std::unique_ptr<AssetUpload> AssetStore::beginUpload(const QString& accountID, const QString& assetID,
                                                     std::int64_t length) const {
  return std::make_unique<AssetUpload>(path(accountID, assetID), assetID, length);
}

void AssetStore::sweep() const {
  QDirIterator files(folder_ + QStringLiteral("/assets"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QFileInfo file(files.next());
    if (!isAssetID(file.fileName())) QFile::remove(file.filePath());
  }
}

} // namespace velmora::service

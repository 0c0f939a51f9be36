#pragma once
// The attachment files of each account, in "assets/<account id>/<asset id>"
// under the data folder, named by the SHA-256 digest of their bytes (64
// lower-case hexadecimal digits). An upload streams into a temporary file
// beside its place, hashing as it goes, and takes the place only when all
// the bytes it announced came and their digest is its name; otherwise the
// temporary file goes. Files of one account are never served to another.

#include "sync-service/service/ServiceReply.h"

#include <QCryptographicHash>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::service {

class AssetUpload {
public:
  AssetUpload(const QString& path, QString id, std::int64_t length);

  bool opened() const { return opened_; }
  // False when the disk refused the bytes.
  bool write(QByteArrayView bytes);
  // 201 once the file is in place; 400 when its bytes aren't its name; 507
  // when the disk refused.
  ServiceReply finish();
  void abandon();

private:
  QSaveFile file_;
  QCryptographicHash hash_{QCryptographicHash::Sha256};
  QString id_;
  std::int64_t length_ = 0;
  std::int64_t received_ = 0;
  bool opened_ = false;
  bool failed_ = false;
};

class AssetStore {
public:
  static constexpr std::int64_t kMaxBytes = 2'147'483'648; // 2 GiB, as the clients accept

  explicit AssetStore(QString folder) : folder_(std::move(folder)) {}

  static bool isAssetID(QStringView id);
  QString path(const QString& accountID, const QString& assetID) const;
  std::optional<std::int64_t> size(const QString& accountID, const QString& assetID) const;
  std::unique_ptr<AssetUpload> beginUpload(const QString& accountID, const QString& assetID, std::int64_t length) const;
  // Removes what uploads cut short left behind.
  void sweep() const;

private:
  QString folder_;
};

} // namespace velmora::service

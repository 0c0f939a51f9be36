#pragma once
// The attachment files of each account, in "assets/<account id>/<asset id>"
// under the data folder, named by the SHA-256 digest of their bytes (64
// lower-case hexadecimal digits), folders and files their owner's only. An
// upload streams into a temporary file beside its place, hashing as it
// goes, and takes the place only when all the bytes it announced came,
// their digest is its name and they are flushed to the disk; otherwise the
// temporary file goes and a file already in place stays as it was. Files of
// one account are never served to another.
//
// A file is served only once its bytes were found to match its name in
// this process (as an upload, or by a check the connection runs in pieces
// before answering; see ServiceConnection); a file found damaged is
// removed, so the computer that has it uploads it again.
//
// An upload of a file already in place with the same length, when the disk
// has no room for the new copy, only checks that the bytes sent are the
// name's and answers 201: the service already holds them. Each file costs
// its account AccountUsage::fileCost(), and a file no row names any more
// (AssetReferences.h) is removed by collect() once it is older than the
// grace its account's devices have to send the rows naming it.

#include "sync-service/service/AccountUsage.h"
#include "sync-service/service/CodeMailer.h"
#include "sync-service/service/DurableFile.h"
#include "sync-service/service/ServiceReply.h"

#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

namespace velmora::service {

class AssetStore;

class AssetUpload {
public:
  // Without a file, or once the disk refused one, an upload of a file
  // already in place with this length (`inPlace`) only checks the bytes.
  AssetUpload(AssetStore& store, QString accountID, QString id, std::int64_t length, std::int64_t held,
              std::optional<DurableFile> file, bool inPlace);
  ~AssetUpload();
  AssetUpload(const AssetUpload&) = delete;
  AssetUpload& operator=(const AssetUpload&) = delete;

  // False when the disk refused the bytes.
  bool write(QByteArrayView bytes);
  // 201 once the file is in place and flushed; 400 when its bytes aren't
  // its name; 507 when the disk refused.
  ServiceReply finish();
  void abandon();

private:
  AssetStore& store_;
  QString accountID_;
  QString id_;
  std::int64_t length_ = 0;
  std::int64_t received_ = 0;
  // What the account's usage holds for this upload until it ends.
  std::int64_t held_ = 0;
  std::optional<DurableFile> file_;
  bool inPlace_ = false;
  int failure_ = 0; // errno of a refused write
  QCryptographicHash hash_{QCryptographicHash::Sha256};
};

class AssetStore {
public:
  static constexpr std::int64_t kMaxBytes = 2'147'483'648; // 2 GiB, as the clients accept

  AssetStore(QString folder, AccountUsage& usage, ServiceLog log, DiskCalls disk = DiskCalls::system());

  static bool isAssetID(QStringView id);
  QString path(const QString& accountID, const QString& assetID) const;
  std::optional<std::int64_t> size(const QString& accountID, const QString& assetID) const;
  // The upload, or its refusal: 507 when the account's quota or the disk
  // has no room for it.
  std::variant<std::unique_ptr<AssetUpload>, ServiceReply> beginUpload(const QString& accountID, const QString& assetID,
                                                                       std::int64_t length);
  // Removes what uploads cut short left behind (and empty files whose name
  // isn't the digest of nothing), makes every folder and file private, and
  // counts each account's bytes.
  void sweep();

  // Whether this file's bytes were found to match its name, and it has not
  // changed since.
  bool knownWhole(const QString& path) const;
  // Both only while the file in place is the one checked (`inode`): an
  // upload may have replaced it meanwhile.
  void noteWhole(const QString& path, std::optional<std::uint64_t> inode = std::nullopt);
  // A file whose bytes don't match its name: gone.
  void discard(const QString& accountID, const QString& assetID, std::uint64_t inode);

  // The accounts that have files.
  QStringList accounts() const;
  // Removes the account's files not in `named` last written before
  // `beforeMs` (since the epoch); how many bytes that freed in its quota.
  std::int64_t collect(const QString& accountID, const std::set<QString>& named, std::int64_t beforeMs);

private:
  friend class AssetUpload;
  struct Identity {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  static std::optional<Identity> identity(const QString& path);
  ServiceReply diskFailed(const QString& path, int code) const;
  // Sent again: its grace begins anew.
  void touch(const QString& path);

  QString folder_;
  AccountUsage& usage_;
  ServiceLog log_;
  DiskCalls disk_;
  std::map<QString, Identity> whole_;
};

} // namespace velmora::service

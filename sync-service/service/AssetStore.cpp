/*
 * Stores attachment files on disk and keeps the accounts' usage in step with them. beginUpload()
 * checks the quota and hands out an AssetUpload, which holds the expected growth, hashes the bytes
 * as they come and in finish() either turns the hold into counted file bytes or gives it back.
 * sweep() does the first count from the disk, so it belongs before any upload; later changes are
 * added as differences. The store also remembers the size, time and inode of files found whole, so
 * a changed file loses that standing by itself.
 */
#include "sync-service/service/AssetStore.h"

#include "core/foundation/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace velmora::service {

namespace {

// SHA-256 of no bytes: the only name an empty file may have.
const QString kEmptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

// The disk (or the file system's quota) has no room.
bool noRoom(int code) {
  return code == ENOSPC || code == EDQUOT;
}

} // namespace

// Takes the hold at once, so other uploads begun meanwhile find that room already spoken for.
AssetUpload::AssetUpload(AssetStore& store, QString accountID, QString id, std::int64_t length, std::int64_t held,
                         std::optional<DurableFile> file, bool inPlace)
    : store_(store),
      accountID_(std::move(accountID)),
      id_(std::move(id)),
      length_(length),
      held_(held),
      file_(std::move(file)),
      inPlace_(inPlace) {
  store_.usage_.hold(accountID_, held_);
}

AssetUpload::~AssetUpload() {
  abandon();
}

// Bytes are hashed and counted before the disk sees them, so the check in finish() still works
// when the disk runs out of room. For a file in place with the same length, that only drops the
// temporary copy and the upload goes on; any other refusal ends it, and later calls return false.
bool AssetUpload::write(QByteArrayView bytes) {
  if (failure_) return false;
  hash_.addData(bytes);
  received_ += bytes.size();
  if (!file_) return true; // the copy in place is checked against these bytes
  if (auto written = file_->write(bytes); !written) {
    file_.reset();
    if (inPlace_ && noRoom(written.error())) return true;
    failure_ = written.error();
    return false;
  }
  return true;
}

ServiceReply AssetUpload::finish() {
  const QString target = store_.path(accountID_, id_);
  if (failure_) {
    abandon();
    return store_.diskFailed(target, failure_);
  }
  if (received_ != length_ || QString::fromLatin1(hash_.result().toHex()) != id_) {
    abandon();
    return ServiceReply::error(400, QStringLiteral("The file’s bytes don’t match its name."));
  }
  const ServiceReply created = ServiceReply::json("{\"ok\":true}", 201);
  // Read before the commit, which puts the new file in the old one's place. The usage below needs
  // the old size: 5000 bytes replacing 3000 add 8192 - 4096 = 4096.
  const std::optional<std::int64_t> replaced = store_.size(accountID_, id_);
  // No room for a new copy of a file in place with these very bytes' length and name: it is held already.
  const auto heldAlready = [&] {
    abandon();
    store_.touch(target);
    return created;
  };
  // Without a file and without a failure, this upload can only be one of a file in place, and the
  // bytes sent have just been found to match the name.
  if (!file_) return heldAlready();
  auto committed = file_->commit();
  file_.reset();
  if (!committed && inPlace_ && noRoom(committed.error())) return heldAlready();
  // Gives back the hold before the file itself is counted, so the same bytes don't weigh twice.
  abandon();
  if (!committed) return store_.diskFailed(target, committed.error());
  store_.usage_.addFiles(accountID_,
                         AccountUsage::fileCost(length_) - (replaced ? AccountUsage::fileCost(*replaced) : 0));
  store_.noteWhole(target);
  return created;
}

// May be called repeatedly: the hold is set to 0 as it is released, so the destructor's call after
// finish() gives back nothing more.
void AssetUpload::abandon() {
  file_.reset();
  store_.usage_.release(accountID_, std::exchange(held_, 0));
}

AssetStore::AssetStore(QString folder, AccountUsage& usage, ServiceLog log, DiskCalls disk)
    : folder_(std::move(folder)), usage_(usage), log_(std::move(log)), disk_(std::move(disk)) {}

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

// The errno goes to the log only; the client gets the same 507 sentence for each cause.
ServiceReply AssetStore::diskFailed(const QString& path, int code) const {
  log_(QStringLiteral("The file %1 couldn’t be stored: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
  return ServiceReply::error(507, AccountUsage::filesFullSentence());
}

std::variant<std::unique_ptr<AssetUpload>, ServiceReply>
AssetStore::beginUpload(const QString& accountID, const QString& assetID, std::int64_t length) {
  const std::optional<std::int64_t> existing = size(accountID, assetID);
  // Only the difference in blocks counts against the quota. A new file of 1 byte grows the account
  // by 4096, one of unchanged length by 0, and a shorter one may give a negative number, which is
  // held as 0.
  const std::int64_t growth = AccountUsage::fileCost(length) - (existing ? AccountUsage::fileCost(*existing) : 0);
  if (!usage_.fits(accountID, growth)) return ServiceReply::error(507, AccountUsage::filesFullSentence());
  const bool inPlace = existing == length;
  const QString target = path(accountID, assetID);
  if (auto made = PrivateFiles::makeFolders(QFileInfo(target).absolutePath()); !made)
    return diskFailed(target, made.error().code);
  auto file = DurableFile::begin(target, disk_);
  // A full disk is no refusal when a file of this length is in place: the upload then goes on
  // without a temporary file and only checks the bytes.
  if (!file && !(inPlace && noRoom(file.error()))) return diskFailed(target, file.error());
  std::optional<DurableFile> made;
  if (file) made.emplace(std::move(*file));
  return std::make_unique<AssetUpload>(*this, accountID, assetID, length, std::max<std::int64_t>(growth, 0),
                                       std::move(made), inPlace);
}

// Adds to the usage instead of setting it, so a second run would count each file twice. It also
// deletes whatever isn't named like an asset, temporary files of running uploads included.
void AssetStore::sweep() {
  const QString root = folder_ + QStringLiteral("/assets");
  if (!QFileInfo(root).isDir()) return;
  (void)PrivateFiles::restrict(root, PrivateFiles::kFolderMode);
  QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (entries.hasNext()) {
    const QFileInfo entry(entries.next());
    // isDir() follows symbolic links, so a link to a folder needs the second test; it goes on to
    // be removed below as a link.
    if (entry.isDir() && !entry.isSymLink()) {
      (void)PrivateFiles::restrict(entry.filePath(), PrivateFiles::kFolderMode);
      continue;
    }
    const bool damaged = entry.size() == 0 && entry.fileName() != kEmptyDigest;
    if (!entry.isFile() || entry.isSymLink() || !isAssetID(entry.fileName()) || damaged) {
      QFile::remove(entry.filePath());
      continue;
    }
    (void)PrivateFiles::restrict(entry.filePath(), PrivateFiles::kFileMode);
    // The folder a file lies in is named by its account's id.
    usage_.addFiles(entry.dir().dirName(), AccountUsage::fileCost(entry.size()));
  }
}

// Gives none when the file can't be examined. The time is in whole nanoseconds, 2 s and 5 ns
// becoming 2000000005, so that changes within one second still show.
std::optional<AssetStore::Identity> AssetStore::identity(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return Identity{info.st_size, std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec, info.st_ino};
}

// A missing file has no identity and so never equals the one remembered.
bool AssetStore::knownWhole(const QString& path) const {
  const auto found = whole_.find(path);
  return found != whole_.end() && identity(path) == found->second;
}

// A caller that checked the bytes over some time passes the inode it read; if another file has
// taken the place since, nothing is noted. finish() passes none, as it has just put the file
// there.
void AssetStore::noteWhole(const QString& path, std::optional<std::uint64_t> inode) {
  const auto known = identity(path);
  if (known && (!inode || known->inode == *inode)) whole_[path] = *known;
}

void AssetStore::discard(const QString& accountID, const QString& assetID, std::uint64_t inode) {
  const QString target = path(accountID, assetID);
  const auto known = identity(target);
  if (!known || known->inode != inode) return;
  // The size is taken while the file still exists, and the usage goes down only once the removal
  // worked.
  const std::int64_t bytes = known->size;
  whole_.erase(target);
  if (!QFile::remove(target)) return;
  usage_.addFiles(accountID, -AccountUsage::fileCost(bytes));
  log_(QStringLiteral("The file %1 didn’t match its name and was removed; its computer will send it again.")
           .arg(target));
}

void AssetStore::touch(const QString& path) {
  // Must be asked before the time changes, since the new time alone makes the remembered identity
  // differ. Only a file known whole is noted again; a new time proves nothing about its bytes.
  const bool whole = knownWhole(path);
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
  if (whole) noteWhole(path);
}

QStringList AssetStore::accounts() const {
  return QDir(folder_ + QStringLiteral("/assets")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Judges age by the modification time, which touch() renews, and keeps a file written exactly at
// `beforeMs`. Temporary files don't have an asset's name and are passed over. The result counts
// blocks: removing files of 1 and 5000 bytes frees 4096 + 8192 = 12288.
std::int64_t AssetStore::collect(const QString& accountID, const std::set<QString>& named, std::int64_t beforeMs) {
  std::int64_t freed = 0;
  const QFileInfoList files =
      QDir(folder_ + QStringLiteral("/assets/") + accountID).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : files) {
    if (!isAssetID(file.fileName()) || named.contains(file.fileName())) continue;
    if (file.lastModified().toMSecsSinceEpoch() >= beforeMs) continue;
    const std::int64_t cost = AccountUsage::fileCost(file.size());
    // A file that can't be removed stays counted, as it still takes its room.
    if (!QFile::remove(file.filePath())) continue;
    whole_.erase(file.filePath());
    usage_.addFiles(accountID, -cost);
    freed += cost;
  }
  if (freed > 0)
    log_(QStringLiteral("Files no row names any more were removed from %1: %2 bytes freed.").arg(accountID).arg(freed));
  return freed;
}

} // namespace velmora::service

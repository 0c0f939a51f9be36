/*
 * Takes a file from begin() through write() to commit(), with `fd_` as its state: from 0 up, the
 * object owns an open temporary file; at -1, write() and commit() answer EBADF. Failures travel as
 * errno values, each saved before a cleanup call can overwrite it. The destructor calls abandon(),
 * so a file dropped before commit() is closed and its temporary name unlinked.
 */
#include "sync-service/service/DurableFile.h"

#include "core/foundation/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::service {

namespace {

// close() may set errno itself, which would hide the failure being reported.
int closeKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return saved;
}

} // namespace

DiskCalls DiskCalls::system() {
  return {[](int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); },
          [](int fd) { return ::fsync(fd); }};
}

std::expected<void, int> flushFolder(const QString& folder, const DiskCalls& disk) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  if (disk.flush(fd) != 0) return std::unexpected(closeKeepingErrno(fd));
  ::close(fd);
  return {};
}

DurableFile::DurableFile(QString target, QString temporary, int fd, DiskCalls disk)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd), disk_(std::move(disk)) {}

DurableFile::DurableFile(DurableFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(other.fd_),
      disk_(std::move(other.disk_)) {
  // Otherwise the moved-from object's destructor would close the descriptor and unlink the file
  // the new one now owns.
  other.fd_ = -1;
}

DurableFile::~DurableFile() {
  abandon();
}

bool DurableFile::isTemporaryName(const QString& fileName) {
  return fileName.startsWith(u'.') && fileName.endsWith(QStringLiteral(".part"));
}

std::expected<DurableFile, int> DurableFile::begin(const QString& target, DiskCalls disk) {
  const QFileInfo info(target);
  // For /data/a.db this gives a name like /data/.a.db.9f3c.part. It sits in the target's folder
  // because rename() can't cross file systems.
  const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
                            QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".part");
  // O_EXCL fails on a name already there instead of writing into another writer's file.
  const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        PrivateFiles::kFileMode);
  if (fd < 0) return std::unexpected(errno);
  if (auto restricted = PrivateFiles::restrict(fd, temporary); !restricted) {
    ::close(fd);
    ::unlink(QFile::encodeName(temporary).constData());
    return std::unexpected(restricted.error().code);
  }
  return DurableFile(target, temporary, fd, std::move(disk));
}

std::expected<void, int> DurableFile::write(QByteArrayView bytes) {
  if (fd_ < 0) return std::unexpected(EBADF);
  const char* at = bytes.data();
  qsizetype left = bytes.size();
  // A write may take only part: of 10,000 bytes with 4,096 taken, the next round offers the
  // remaining 5,904.
  while (left > 0) {
    const ssize_t written = disk_.write(fd_, at, static_cast<size_t>(left));
    // Interrupted before anything was taken, so the same bytes are offered again.
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error is a full disk too.
    const int failure = written < 0 ? errno : written == 0 ? ENOSPC : 0;
    if (failure != 0) {
      abandon();
      return std::unexpected(failure);
    }
    at += written;
    left -= written;
  }
  return {};
}

std::expected<void, int> DurableFile::commit() {
  if (fd_ < 0) return std::unexpected(EBADF);
  const auto fail = [this](int failure) -> std::expected<void, int> {
    abandon();
    return std::unexpected(failure);
  };
  // Flushed before the rename, or a crash could leave the target's name on bytes that never
  // reached the disk.
  if (disk_.flush(fd_) != 0) return fail(errno);
  // Cleared before closing, so the descriptor is never closed twice. From here abandon() does
  // nothing, which is why the failures below unlink the temporary file themselves.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int failure = errno;
    ::unlink(QFile::encodeName(temporary_).constData());
    return std::unexpected(failure);
  }
  if (::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(target_).constData()) != 0) {
    const int failure = errno;
    ::unlink(QFile::encodeName(temporary_).constData());
    return std::unexpected(failure);
  }
  // In place now; only the folder's flush can still fail, and then the new
  // name may not survive a crash: said, though the bytes are whole.
  return flushFolder(QFileInfo(target_).absolutePath(), disk_);
}

void DurableFile::abandon() {
  // Makes a second call harmless, and the destructor's call after a commit() too, when the
  // temporary name is no longer this object's to remove.
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(QFile::encodeName(temporary_).constData());
}

} // namespace velmora::service

/*
 * Creates and narrows files and folders through POSIX calls, reporting the first failing step as
 * an errno code with its path. Preparing a file makes its folder first, then tries an exclusive
 * create, and turns to changing the mode only when the name is already taken. Whole-file writes go
 * through QSaveFile, whose temporary file is restricted before it receives any bytes.
 */
#include "core/foundation/PrivateFiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::PrivateFiles {

namespace {

std::unexpected<Failure> failed(int code, const QString& path) {
  return std::unexpected(Failure{code, path});
}

} // namespace

std::expected<void, Failure> makeFolders(const QString& path, mode_t mode) {
  const QByteArray full = QFile::encodeName(path);
  if (full.isEmpty()) return failed(ENOENT, path);
  // From the top down: each missing component gets the mode.
  for (qsizetype at = 1; at <= full.size(); ++at) {
    if (at < full.size() && full[at] != '/') continue;
    const QByteArray prefix = full.first(at);
    struct stat info {};
    if (::stat(prefix.constData(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return failed(ENOTDIR, QFile::decodeName(prefix));
      continue;
    }
    if (errno != ENOENT) return failed(errno, QFile::decodeName(prefix));
    // EEXIST is tolerated because another process may make the folder after the stat() above.
    if (::mkdir(prefix.constData(), mode) != 0 && errno != EEXIST) return failed(errno, QFile::decodeName(prefix));
    if (::chmod(prefix.constData(), mode) != 0) return failed(errno, QFile::decodeName(prefix));
  }
  return {};
}

std::expected<void, Failure> restrict(int fd, const QString& path, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return failed(errno, path);
  return {};
}

std::expected<void, Failure> restrict(const QString& path, mode_t mode) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0) return failed(errno, path);
  // chmod() follows links and would change the target's mode, so a link is refused with ELOOP.
  if (S_ISLNK(info.st_mode)) return failed(ELOOP, path);
  if (::chmod(native.constData(), mode) != 0) return failed(errno, path);
  return {};
}

std::expected<void, Failure> createEmpty(const QString& path) {
  // O_EXCL makes an existing name fail with EEXIST, the code prepareFile() relies on to tell
  // "already there" from real failures.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd < 0) return failed(errno, path);
  auto restricted = restrict(fd, path);
  ::close(fd);
  return restricted;
}

void closeToOthers(const QString& folder) {
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  // For example, 0755 goes on to become 0700, while 0700 has no bits in 077 and returns here.
  if (info.st_uid != ::getuid() || (info.st_mode & 077) == 0) return;
  [[maybe_unused]] const auto closed = restrict(folder, info.st_mode & ~mode_t(077));
}

std::expected<void, Failure> prepareFile(const QString& path) {
  if (auto made = makeFolders(QFileInfo(path).absolutePath()); !made) return made;
  auto created = createEmpty(path);
  if (created || created.error().code != EEXIST) return created;
  return restrict(path, kFileMode);
}

std::expected<void, Failure> prepareDatabase(const QString& path) {
  if (auto prepared = prepareFile(path); !prepared) return prepared;
  // Absent side files are skipped, not created; the first that can't be restricted ends the loop.
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    const QString sidePath = path + QLatin1String(side);
    if (QFileInfo::exists(sidePath))
      if (auto restricted = restrict(sidePath, kFileMode); !restricted) return restricted;
  }
  return {};
}

std::expected<void, Failure> writeWhole(const QString& path, QByteArrayView bytes) {
  if (auto made = makeFolders(QFileInfo(path).absolutePath()); !made) return made;
  QSaveFile file(path);
  // EIO stands in when errno is 0, so a failure never carries the code for no error.
  if (!file.open(QIODevice::WriteOnly)) return failed(errno ? errno : EIO, path);
  if (auto restricted = restrict(file.handle(), path); !restricted) {
    file.cancelWriting();
    return restricted;
  }
  // A failed write or flush is checked here: commit() would replace the file
  // with what little was written.
  if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
    // Saved before cancelWriting(), whose own system calls may overwrite errno.
    const int code = errno ? errno : EIO;
    file.cancelWriting();
    return failed(code, path);
  }
  if (!file.commit()) return failed(errno ? errno : EIO, path);
  return {};
}

} // namespace velmora::PrivateFiles

/*
 * Wraps POSIX calls and std::filesystem so that failures come back as values that hold the error
 * code and a path. FileHandle owns the descriptor that openForReading() and createExclusive()
 * obtain, while readSome() and writeAll() only borrow it. readWhole() and writeAtomically() are
 * built from these pieces. errno has to be taken right after the call that failed, before anything
 * else can change it.
 */
#include "core/import/ImportFiles.h"

#include "core/foundation/Identifiers.h"
#include "core/foundation/PrivateFiles.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::ImportFiles {

namespace {

// Returns a temporary: a constData() pointer taken from it is valid only until the end of the full
// expression, so callers use it inside the system call itself.
QByteArray native(const QString& path) {
  return QFile::encodeName(path);
}

NotionImportFailure failure(int code, const QString& path) {
  return NotionImportFailure::system(code, path);
}

NotionImportFailure failure(const std::error_code& error, const QString& path) {
  return NotionSystemError{QString::fromStdString(error.message()), error.value(), path};
}

} // namespace

// The failure carries the path PrivateFiles reports, which need not be the one passed in.
NotionOutcome<void> makeFolders(const QString& path, mode_t mode) {
  if (auto made = PrivateFiles::makeFolders(path, mode); !made)
    return std::unexpected(failure(made.error().code, made.error().path));
  return {};
}

// The descriptor held before is closed first, and `other` is set to -1 so that only one handle
// ever closes the new one. Without the self check, assigning a handle to itself would close the
// descriptor it keeps.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// fd_ is cleared before the system call, so neither the destructor nor a second close() can hit a
// number the process may have reused by then. Closing an empty handle succeeds.
NotionOutcome<void> FileHandle::close() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close fails; never retry.
  if (::close(fd) != 0 && errno != EINTR) return std::unexpected(failure(errno, path_));
  return {};
}

std::expected<FileHandle, OpenRefusal> openForReading(const QString& path, Kind kind) {
  const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Kept in a variable because it is used twice, and building the failure in between could
    // change errno.
    const int code = errno;
    return std::unexpected(OpenRefusal{failure(code, path), code == ELOOP});
  }
  // Takes ownership before the checks below, so each early return closes the descriptor.
  FileHandle handle(fd, path);
  if (kind == Kind::regularOnly) {
    // Asks about the open descriptor rather than the path, so the answer concerns the very file
    // that will be read.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::unexpected(OpenRefusal{failure(errno, path), false});
    if (!S_ISREG(info.st_mode)) return std::unexpected(OpenRefusal{failure(EINVAL, path), true});
  }
  return handle;
}

// With O_EXCL, anything already at `path`, even a symbolic link, makes the call fail with EEXIST,
// so nothing existing is overwritten.
NotionOutcome<FileHandle> createExclusive(const QString& path, mode_t mode) {
  const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(failure(errno, path));
  FileHandle handle(fd, path);
  if (::fchmod(fd, mode) != 0) return std::unexpected(failure(errno, path));
  return handle;
}

// May deliver fewer bytes than `capacity` before the end of the file; callers loop until they get
// 0.
NotionOutcome<qsizetype> readSome(const FileHandle& file, char* buffer, qsizetype capacity) {
  for (;;) {
    const ssize_t got = ::read(file.fd(), buffer, static_cast<std::size_t>(capacity));
    if (got >= 0) return static_cast<qsizetype>(got);
    if (errno != EINTR) return std::unexpected(failure(errno, file.path()));
  }
}

NotionOutcome<void> writeAll(const FileHandle& file, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t wrote = ::write(file.fd(), data, static_cast<std::size_t>(size));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure(errno, file.path()));
    }
    // write() may accept only a part: if 100 of 250 bytes went out, the next round starts 100
    // further on with 150 left.
    data += wrote;
    size -= wrote;
  }
  return {};
}

// stat() follows links, so a link to a folder counts as a folder and a dangling link as missing. A
// failure of stat() for another reason also gives `missing`, and `file` covers everything that is
// not a folder.
Existence existence(const QString& path) {
  struct stat info {};
  if (::stat(native(path).constData(), &info) != 0) return Existence::missing;
  return S_ISDIR(info.st_mode) ? Existence::folder : Existence::file;
}

// rename() replaces a file already at `to`; writeAtomically() relies on this.
NotionOutcome<void> moveFile(const QString& from, const QString& to) {
  if (::rename(native(from).constData(), native(to).constData()) != 0) return std::unexpected(failure(errno, from));
  return {};
}

NotionOutcome<void> removeFile(const QString& path) {
  if (::unlink(native(path).constData()) != 0) return std::unexpected(failure(errno, path));
  return {};
}

NotionOutcome<void> removeTree(const QString& path) {
  std::error_code error;
  std::filesystem::remove_all(std::filesystem::path(native(path).toStdString()), error);
  if (error) return std::unexpected(failure(error, path));
  return {};
}

NotionOutcome<void> moveTree(const QString& from, const QString& to) {
  if (::rename(native(from).constData(), native(to).constData()) == 0) return {};
  if (errno != EXDEV) return std::unexpected(failure(errno, from));
  return copyThenRemove(from, to);
}

// The check for an existing target uses symlink_status(), so even a dangling link at `to` stops
// the copy.
NotionOutcome<void> copyThenRemove(const QString& from, const QString& to) {
  namespace fs = std::filesystem;
  const fs::path source(native(from).toStdString());
  const fs::path target(native(to).toStdString());
  std::error_code error;
  // Never into something that exists: a failure below removes what it made.
  if (fs::symlink_status(target, error).type() != fs::file_type::not_found) return std::unexpected(failure(EEXIST, to));
  // Looking up a missing target can leave its not-found code in `error`; it is dropped so that
  // only the copy decides what follows.
  error.clear();
  fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (error) {
    // A separate code, so that the clean-up cannot overwrite the copy's error, which is the one
    // returned.
    std::error_code ignored;
    fs::remove_all(target, ignored);
    return std::unexpected(failure(error, from));
  }
  fs::remove_all(source, error);
  return {};
}

NotionOutcome<QByteArray> readWhole(const QString& path) {
  auto file = openForReading(path);
  if (!file) return std::unexpected(file.error().failure);
  struct stat info {};
  if (::fstat(file->fd(), &info) != 0) return std::unexpected(failure(errno, path));
  QByteArray bytes;
  // The size is only a hint for the allocation. The loop runs until readSome() gives 0, so a file
  // that has grown since, or reports size 0, is still read to its end.
  bytes.reserve(static_cast<qsizetype>(info.st_size));
  char buffer[65536];
  for (;;) {
    auto got = readSome(*file, buffer, sizeof buffer);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) break;
    bytes.append(buffer, *got);
  }
  return bytes;
}

NotionOutcome<void> writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // The temporary sits in the target's own folder, since rename() cannot cross file systems. For
  // "/a/b.json" the slash is at 2 and first(3) gives "/a/"; without a slash, -1 + 1 gives an empty
  // prefix and so a relative name.
  const QString temporary = path.first(slash + 1) + QStringLiteral(".write-") + newIdentifier();
  {
    auto file = createExclusive(temporary, mode);
    if (!file) return std::unexpected(file.error());
    auto wrote = writeAll(*file, bytes.constData(), bytes.size());
    // Closed explicitly because close() can report a late write error, which must stop the rename;
    // the destructor would ignore it.
    if (wrote) wrote = file->close();
    if (!wrote) {
      ::unlink(native(temporary).constData());
      return std::unexpected(wrote.error());
    }
  }
  auto moved = moveFile(temporary, path);
  if (!moved) ::unlink(native(temporary).constData());
  return moved;
}

} // namespace velmora::ImportFiles

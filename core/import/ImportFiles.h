#pragma once
// The few POSIX file operations the import performs, with their failures as
// NotionSystemError values (errno and the path concerned). Paths are QString
// in the file system's encoding (QFile::encodeName).
//
// - makeFolders(): creates the folder and every missing parent, each with
//   exactly the given permissions; existing folders are left as they are.
// - FileHandle: an open descriptor closed once when the handle goes
//   (errors of that close ignored); close() reports its error.
// - openForReading(): O_NOFOLLOW, so a symbolic link is never opened through;
//   regularOnly also refuses anything fstat() does not call a regular file.
// - createExclusive(): O_CREAT | O_EXCL with the given permissions, set
//   again with fchmod so the process's umask cannot widen or narrow them.
// - readSome() reads up to `capacity` bytes (0 at the end); writeAll() writes
//   everything, both retrying on EINTR.
// - removeTree() removes a file or folder with everything inside; a missing
//   path is not an error.
// - moveTree() renames a file or folder; across file systems (EXDEV) it
//   falls back to copyThenRemove(): a copy of everything (permissions kept,
//   symbolic links copied as links, never followed), and only once the copy
//   is complete the source removed. A failed copy removes what it made and
//   leaves the source as it was; a source that then can't be removed fully
//   is left behind without failing the move.

#include "core/import/NotionImportError.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>

namespace velmora::ImportFiles {

NotionOutcome<void> makeFolders(const QString& path, mode_t mode);

class FileHandle {
public:
  FileHandle() = default;
  explicit FileHandle(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int fd() const { return fd_; }
  const QString& path() const { return path_; }
  NotionOutcome<void> close();

private:
  int fd_ = -1;
  QString path_;
};

enum class Kind { any, regularOnly };

// The second failure value tells an O_NOFOLLOW refusal (a symbolic link) or a
// file that is not regular from other failures.
struct OpenRefusal {
  NotionImportFailure failure;
  bool notRegular = false;
};
std::expected<FileHandle, OpenRefusal> openForReading(const QString& path, Kind kind = Kind::any);

NotionOutcome<FileHandle> createExclusive(const QString& path, mode_t mode);

NotionOutcome<qsizetype> readSome(const FileHandle& file, char* buffer, qsizetype capacity);
NotionOutcome<void> writeAll(const FileHandle& file, const char* data, qsizetype size);

enum class Existence { missing, file, folder };
Existence existence(const QString& path);

NotionOutcome<void> moveFile(const QString& from, const QString& to);
NotionOutcome<void> removeFile(const QString& path);
NotionOutcome<void> removeTree(const QString& path);
NotionOutcome<void> moveTree(const QString& from, const QString& to);
NotionOutcome<void> copyThenRemove(const QString& from, const QString& to);

// A whole small file (the page files of an export), read in one go.
NotionOutcome<QByteArray> readWhole(const QString& path);
// Bytes written to a temporary file beside `path` and renamed over it.
NotionOutcome<void> writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode);

} // namespace velmora::ImportFiles

#pragma once
// A file written so that it is whole on the disk before anyone is told so:
// the bytes go to a temporary file beside the target (its owner's only,
// 0600 whatever the umask, named with a leading "." and ".part"), every
// write is checked, and commit() flushes it, closes it, renames it over the
// target and flushes the folder, so the rename too outlives a crash. Any
// failure removes the temporary file and leaves the target as it was: a
// good copy is never replaced by a partial one.
//
// The disk is reached through DiskCalls, so tests can make a write or a
// flush fail the way a full or failing disk does.

#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

#include <expected>
#include <functional>

namespace velmora::service {

struct DiskCalls {
  std::function<ssize_t(int fd, const void* bytes, size_t count)> write;
  std::function<int(int fd)> flush;

  static DiskCalls system();
};

class DurableFile {
public:
  // The temporary file made beside `target`; errno otherwise.
  static std::expected<DurableFile, int> begin(const QString& target, DiskCalls disk);
  DurableFile(DurableFile&& other) noexcept;
  DurableFile& operator=(DurableFile&&) = delete;
  DurableFile(const DurableFile&) = delete;
  ~DurableFile();

  // Every byte written, or errno (the file is then given up).
  std::expected<void, int> write(QByteArrayView bytes);
  // In place and flushed, or errno (the target untouched).
  std::expected<void, int> commit();
  void abandon();

  // Names of temporary files, which a sweep may remove.
  static bool isTemporaryName(const QString& fileName);

private:
  DurableFile(QString target, QString temporary, int fd, DiskCalls disk);

  QString target_;
  QString temporary_;
  int fd_ = -1;
  DiskCalls disk_;
};

// Flushes a folder's entries (a rename or a new file in it).
std::expected<void, int> flushFolder(const QString& folder, const DiskCalls& disk);

} // namespace velmora::service

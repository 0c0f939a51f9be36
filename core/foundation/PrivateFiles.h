#pragma once
// Files and folders only their owner can read: folders 0700, files 0600,
// whatever the process's umask. The mode is given when a file or folder is
// made and set again right after (fchmod/chmod), because a umask can narrow
// what was asked for as well as any wider default; what exists already is
// left as it is unless restrict() is asked.
//
// Paths are QString in the file system's encoding (QFile::encodeName).

#include <QString>

#include <expected>

#include <sys/types.h>

namespace velmora::PrivateFiles {

inline constexpr mode_t kFolderMode = 0700;
inline constexpr mode_t kFileMode = 0600;

struct Failure {
  int code = 0;  // errno
  QString path;  // the path concerned

  friend bool operator==(const Failure&, const Failure&) = default;
};

// Creates the folder and every missing parent, each with exactly `mode`.
std::expected<void, Failure> makeFolders(const QString& path, mode_t mode = kFolderMode);

// Gives an open file exactly `mode`.
std::expected<void, Failure> restrict(int fd, const QString& path, mode_t mode = kFileMode);
// The same by path (a folder or a file), never following a symbolic link.
std::expected<void, Failure> restrict(const QString& path, mode_t mode);

// Makes an empty file that must not exist yet, with exactly kFileMode.
std::expected<void, Failure> createEmpty(const QString& path);

} // namespace velmora::PrivateFiles

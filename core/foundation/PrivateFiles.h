#pragma once
// Files and folders only their owner can read: folders 0700, files 0600,
// whatever the process's umask. The mode is given when a file or folder is
// made and set again right after (fchmod/chmod), because a umask can narrow
// what was asked for as well as any wider default; what exists already is
// left as it is unless restrict() is asked.
//
// Paths are QString in the file system's encoding (QFile::encodeName).

#include <QByteArrayView>
#include <QString>

#include <expected>

#include <sys/types.h>

namespace velmora::PrivateFiles {

inline constexpr mode_t kFolderMode = 0700;
inline constexpr mode_t kFileMode = 0600;

struct Failure {
  int code = 0; // errno
  QString path; // the path concerned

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

// A folder of ours that an older version left open to others loses the
// group's and others' bits; one that isn't ours, or isn't there, is left.
void closeToOthers(const QString& folder);

// Before a file is opened by something that creates it with its own mode (a
// lock file, SQLite, QSettings): its folder is made (kFolderMode) and the
// file is made empty with kFileMode, or restricted to it when it exists. A
// database's side files ("-journal", "-wal", "-shm") take the database's
// mode when SQLite makes them; ones an earlier run left are restricted too.
std::expected<void, Failure> prepareFile(const QString& path);
std::expected<void, Failure> prepareDatabase(const QString& path);

// Writes a whole file atomically (a temporary file renamed over it), with
// kFileMode, its missing folders made with kFolderMode.
std::expected<void, Failure> writeWhole(const QString& path, QByteArrayView bytes);

} // namespace velmora::PrivateFiles

/*
 * Unpacks a zip archive into a folder with libzip, in two passes. The first checks the number of
 * entries and every name before anything touches the disk; the second creates the folders and
 * writes the files, refusing links and stopping at a limit on the total size. Errors come back as
 * a message for the caller. A failure in the second pass leaves the files written so far in the
 * folder.
 */
#include "Velmora/shell/updates/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

namespace velmora {

namespace {

struct ArchiveCloser {
  // The archive is only read, so it is discarded: that frees it without trying to write anything
  // back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString zipMessage(zip_t* archive) {
  // The text belongs to the archive, so it is copied before the archive is closed on return.
  return QString::fromUtf8(zip_strerror(archive));
}

} // namespace

// Accepts "a/b.txt" and the directory "a/", whose split leaves an empty last part. Refuses "/a",
// "a//b", "../a" and names with a backslash or a null character.
bool safeArchiveEntryName(const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QChar(0)))
    return false;
  const QStringList parts = name.split(QLatin1Char('/'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (part == QLatin1String("..") || part == QLatin1String(".")) return false;
    // Only a directory entry's trailing slash may leave an empty part.
    if (part.isEmpty() && i != parts.size() - 1) return false;
  }
  return true;
}

std::expected<void, QString> unpackUpdateArchive(const QString& archivePath, const QString& folder) {
  int openError = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(
      zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError));
  if (!archive) {
    // With no archive to ask, the message has to be made from the error code, and copied before
    // zip_error_fini() frees it.
    zip_error_t error;
    zip_error_init_with_code(&error, openError);
    QString message = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(message);
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count <= 0) return std::unexpected(QStringLiteral("The update archive holds no files."));
  if (count > kMaximumArchiveEntries)
    return std::unexpected(QStringLiteral("The update archive holds too many files."));

  // Every name is checked before anything is written.
  for (zip_int64_t i = 0; i < count; ++i) {
    // The second pass reads names with the same flag, so the name checked here is the name written
    // there.
    const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw || !safeArchiveEntryName(QString::fromUtf8(raw)))
      return std::unexpected(QStringLiteral("The update archive names a file outside its folder."));
  }

  if (!QDir().mkpath(folder)) return std::unexpected(QStringLiteral("Couldn’t create %1.").arg(folder));
  const QDir root(folder);
  std::int64_t unpacked = 0;
  char buffer[64 * 1024];
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const QString name = QString::fromUtf8(zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS));
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) != 0)
      return std::unexpected(zipMessage(archive.get()));
    // Archives made on Unix keep the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
    // which is a link. For other systems the mode is 0, so an entry counts as neither a link nor
    // executable.
    const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    // A later entry written through a link could end up outside the folder even though its name
    // passed the check.
    if (S_ISLNK(mode)) return std::unexpected(QStringLiteral("The update archive holds a link."));

    const QString target = root.filePath(name);
    if (name.endsWith(QLatin1Char('/'))) {
      if (!QDir().mkpath(target)) return std::unexpected(QStringLiteral("Couldn’t create %1.").arg(target));
      continue;
    }
    // An archive may list a file without an entry for its directory, so the parent is created
    // here.
    if (!QDir().mkpath(QFileInfo(target).path()))
      return std::unexpected(QStringLiteral("Couldn’t create %1.").arg(QFileInfo(target).path()));
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), index, 0));
    if (!entry) return std::unexpected(zipMessage(archive.get()));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::unexpected(out.errorString());
    for (;;) {
      const zip_int64_t read = zip_fread(entry.get(), buffer, sizeof buffer);
      if (read < 0) return std::unexpected(QString::fromUtf8(zip_file_strerror(entry.get())));
      if (read == 0) break;
      // Counts the bytes actually unpacked, over all entries together, and checks them before
      // writing, so a wrong size stated in the archive doesn't matter.
      unpacked += read;
      if (unpacked > kMaximumUnpackedBytes) return std::unexpected(QStringLiteral("The update archive is too large."));
      if (out.write(buffer, read) != read) return std::unexpected(out.errorString());
    }
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Only the owner's execute bit is taken over, and it is widened to everyone: 0744 becomes
    // 0755, while 0600 becomes 0644.
    if (mode & S_IXUSR) permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    out.setPermissions(permissions);
    // QFile buffers its writes, so a full disk may show only now; closing in the destructor would
    // lose that error.
    if (!out.flush()) return std::unexpected(out.errorString());
  }
  return {};
}

} // namespace velmora

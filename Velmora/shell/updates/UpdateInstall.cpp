/*
 * Replaces program files with staged ones in two passes. The first copies each regular file beside
 * its target under a suffixed name, and the second renames those copies into place. The pending
 * list joins the passes: it says what to rename, and what to delete when a step fails.
 */
#include "Velmora/shell/updates/UpdateInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>
#include <vector>

namespace velmora {

namespace {
const QString kPendingSuffix = QStringLiteral(".velmora-update");
} // namespace

std::expected<void, QString> installStagedUpdate(const QString& stagingFolder, const QString& programFolder) {
  const QDir staging(stagingFolder);
  if (!staging.exists()) return std::unexpected(QStringLiteral("The update is no longer staged."));
  const QDir program(programFolder);
  std::vector<std::pair<QString, QString>> pending; // temporary name, target
  auto discard = [&pending] {
    for (const auto& [temporary, target] : pending) QFile::remove(temporary);
  };

  // Without the Hidden flag, dot files of the update would be left out.
  QDirIterator files(stagingFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString source = files.next();
    // Staged /s/lib/a.so with program folder /p gives the target /p/lib/a.so, first written as
    // /p/lib/a.so.velmora-update. Staying in the same folder matters because rename cannot cross
    // file systems.
    const QString target = program.filePath(staging.relativeFilePath(source));
    const QString temporary = target + kPendingSuffix;
    if (!QDir().mkpath(QFileInfo(target).path())) {
      discard();
      return std::unexpected(QStringLiteral("Couldn’t create %1.").arg(QFileInfo(target).path()));
    }
    // QFile::copy refuses to overwrite, so a leftover from an interrupted run would make the copy
    // fail.
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary)) {
      discard();
      return std::unexpected(QStringLiteral("Couldn’t write %1.").arg(temporary));
    }
    QFile::setPermissions(temporary, QFile::permissions(source));
    pending.emplace_back(temporary, target);
  }
  if (pending.empty()) return std::unexpected(QStringLiteral("The staged update holds no files."));
  for (const auto& [temporary, target] : pending) {
    // POSIX rename replaces the target in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
      discard();
      return std::unexpected(QStringLiteral("Couldn’t replace %1.").arg(target));
    }
  }
  return {};
}

} // namespace velmora

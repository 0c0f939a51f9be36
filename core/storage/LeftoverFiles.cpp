/*
 * Recognises leftover temporary databases by stripping a name from both ends, and deletes those
 * found in a folder.
 */
#include "core/storage/LeftoverFiles.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace velmora {

bool isLeftoverTemporaryName(const QString& name) {
  for (const char16_t* prefix : {kMigrationPrefix, kCreationPrefix, kRestorePrefix}) {
    const QString start = QString::fromUtf16(prefix);
    if (!name.startsWith(start)) continue;
    QStringView rest = QStringView(name).sliced(start.size());
    if (rest.endsWith(u"-journal")) rest.chop(8);
    if (!rest.endsWith(u".sqlite")) return false;
    rest.chop(7);
    // The length check refuses the braced form, 38 characters, which would also parse. A null
    // result means unparsable text or an all-zero UUID; both are refused.
    return rest.size() == 36 && !QUuid::fromString(rest).isNull();
  }
  return false;
}

QStringList removeLeftoverTemporaryFiles(const QString& folder) {
  QStringList removed;
  const QDir dir(folder);
  // Hidden is needed because dot names count as hidden on Unix; the pattern only narrows the list.
  const QStringList names =
      dir.entryList({QStringLiteral(".library-*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names)
    if (isLeftoverTemporaryName(name) && QFile::remove(dir.filePath(name))) removed << name;
  return removed;
}

} // namespace velmora

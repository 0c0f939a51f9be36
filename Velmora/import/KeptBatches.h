#pragma once
// Where committed import batches are kept: "Notion Imports" beside the
// library file, one folder per batch id, with the library's safety copies.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace velmora::keptBatches {

inline const QString kFolderName = QStringLiteral("Notion Imports");
inline const QString kBeforeImport = QStringLiteral("Before import.json");
inline const QString kBeforeRepair = QStringLiteral("Before empty description repair.json");

inline QString folderBeside(const QString& libraryFile) {
  return QFileInfo(libraryFile).absoluteDir().filePath(kFolderName);
}

} // namespace velmora::keptBatches

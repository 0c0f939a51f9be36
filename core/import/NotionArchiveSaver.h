#pragma once
// The step of an extraction that both inputs share: one file streamed from
// its reader into the "files" folder under the limits (see NotionArchive.h).
// Failures are thrown as NotionImportThrown (NotionImportThrow.h); extract()
// catches them.

#include "core/import/NotionArchive.h"

#include <QByteArrayView>
#include <QSet>

#include <functional>

namespace velmora::notion_detail {

class ArchiveSaver {
public:
  using Consumer = std::function<void(QByteArrayView chunk)>;
  // Hands every chunk of the file, in order, to the consumer; may throw.
  using Reader = std::function<void(const Consumer&)>;

  ArchiveSaver(QString filesFolder, NotionArchive::Limits limits, const NotionArchive::Progress& progress,
               const NotionArchive::Cancelled& cancelled);

  void checkCancelled() const;
  void save(const QString& path, std::int64_t declaredSize, const Reader& read);

  std::vector<NotionImportFile> takeFiles() { return std::move(files_); }

private:
  QString filesFolder_;
  NotionArchive::Limits limits_;
  const NotionArchive::Progress& progress_;
  const NotionArchive::Cancelled& cancelled_;
  QSet<QString> saved_;
  std::vector<NotionImportFile> files_;
  std::int64_t total_ = 0;
};

// normalizedPath() with its error thrown.
QString normalizedOrThrow(const QString& path);

} // namespace velmora::notion_detail

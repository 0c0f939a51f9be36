#pragma once
// Paragraphs of a converted page that are nothing but a link to a file of the
// export ("velmora://import/" + batch id + "/" + stored name, one mark over
// the whole text) become media blocks: the file is copied into the batch's
// attachment store and the block becomes an image, video, audio, PDF or file
// block by the type its name's extension gives (QMimeDatabase, by extension
// only; "application/octet-stream" when it names none). Its text stays as a
// caption unless it only says where the file is (the file's name, or its
// export path or a trailing part of it, percent-encoded or not); its marks
// go. A link whose stored
// name matches no file stays a link; a failure of the copy fails the page.

#include "core/import/NotionImportRecords.h"
#include "core/model/Block.h"
#include "core/storage/WritingAssetStore.h"

#include <QHash>
#include <QString>

#include <expected>
#include <vector>

namespace velmora::NotionImporter {

struct AttachmentSources {
  const QString& batchID;
  // The first file of each stored name, in input order.
  const QHash<QString, const NotionImportFile*>& byStoredName;
  // The batch's "files" folder.
  QString filesFolder;
  const WritingAssetStore& store;
};

std::expected<void, WritingAssetError> attachMedia(std::vector<Block>& blocks, const AttachmentSources& sources);

// The MIME type the conversion gives a file name.
QString mimeTypeOf(const QString& name);

} // namespace velmora::NotionImporter

/*
 * Turns paragraphs that consist of one import link into media blocks, changing the block list in
 * place. A paragraph passes through three steps: its link is reduced to a stored name, that name
 * is looked up among the batch's files, and the file found is copied into the asset store. The
 * original file name, not the stored one, then decides the MIME type and the block kind. Blocks
 * that drop out at the first or second step are left untouched.
 */
#include "core/import/NotionAttachments.h"

#include "core/interchange/LinkURL.h"

#include <QMimeDatabase>

namespace velmora::NotionImporter {

namespace {

// The stored name a paragraph links to, when it is only such a link.
std::optional<QString> linkedStoredName(const Block& block, const QString& batchID) {
  if (block.kind != BlockKind::paragraph || block.marks.size() != 1) return std::nullopt;
  const TextMark& mark = block.marks.front();
  if (mark.start != 0 || mark.length != block.text.size() || !mark.link) return std::nullopt;
  const auto url = LinkURL::parse(*mark.link);
  if (!url || url->scheme() != QStringLiteral("velmora") || url->host() != QStringLiteral("import"))
    return std::nullopt;
  const QStringList components = url->pathComponents();
  if (components.size() <= 1 || components[1] != batchID) return std::nullopt;
  return url->lastPathComponent();
}

// A type also counts as an image, video or audio when one of its ancestors does, so a specialised
// type with an unrelated name still finds its kind. Whatever matches nothing becomes a plain file
// block.
BlockKind kindOf(const QMimeType& type) {
  auto conforms = [&](QStringView prefix) {
    if (type.name().startsWith(prefix)) return true;
    for (const QString& parent : type.allAncestors())
      if (parent.startsWith(prefix)) return true;
    return false;
  };
  if (conforms(u"image/")) return BlockKind::image;
  if (conforms(u"video/")) return BlockKind::video;
  if (conforms(u"audio/")) return BlockKind::audio;
  if (type.inherits(QStringLiteral("application/pdf"))) return BlockKind::pdf;
  return BlockKind::file;
}

// Puts the last extension on a fixed base name: "photos.tar.gz" is looked up as "file.gz". A name
// without a dot gets the generic binary type.
QMimeType typeOf(const QString& name) {
  const QMimeDatabase database;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return database.mimeTypeForName(QStringLiteral("application/octet-stream"));
  // By extension alone: whole-name patterns ("Makefile") and contents play no part.
  return database.mimeTypeForFile(QStringLiteral("file.") + name.sliced(dot + 1), QMimeDatabase::MatchExtension);
}

// A caption that only says where the file is: its name, or its export path
// or the end of it (as Notion writes an image's alt text), encoded or not.
bool namesTheFile(const QString& caption, const QString& path, const QString& name) {
  if (caption == name) return true;
  const QString decoded = removingPercentEncoding(caption).value_or(caption);
  // The added slash makes the match end on whole path components: for "Export/Trip/photo.png" the
  // caption "Trip/photo.png" matches, but "oto.png" does not.
  return decoded == name || decoded == path || path.endsWith(QLatin1Char('/') + decoded);
}

} // namespace

QString mimeTypeOf(const QString& name) {
  const QMimeType type = typeOf(name);
  return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

// Stops at the first failed copy. Blocks before it have already been converted by then, so after
// an error the list is partly changed.
std::expected<void, WritingAssetError> attachMedia(std::vector<Block>& blocks, const AttachmentSources& sources) {
  for (Block& block : blocks) {
    const auto storedName = linkedStoredName(block, sources.batchID);
    if (!storedName) continue;
    const auto file = sources.byStoredName.constFind(*storedName);
    if (file == sources.byStoredName.cend()) continue;
    const QString& path = (*file)->path;
    // Without a slash lastIndexOf() gives -1, and the whole path is the name.
    const QString name = path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QMimeType type = typeOf(name);
    auto media = sources.store.importFile(sources.filesFolder + QLatin1Char('/') + *storedName, mimeTypeOf(name), name);
    if (!media) return std::unexpected(media.error());
    block.kind = type.isValid() ? kindOf(type) : BlockKind::file;
    block.media = std::move(*media);
    if (namesTheFile(block.text, path, name)) block.text.clear();
    // The one mark is the import link itself, so it goes even when the text stays as a caption.
    block.marks.clear();
  }
  return {};
}

} // namespace velmora::NotionImporter

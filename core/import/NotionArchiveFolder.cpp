// The folder half of NotionArchive::extract(): the walk of an unzipped export.

#include "core/import/ImportFiles.h"
#include "core/import/NotionArchiveSaver.h"
#include "core/import/NotionImportThrow.h"

#include <QFile>

#include <filesystem>
#include <optional>
#include <system_error>

namespace velmora::notion_detail {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString& path) {
  return fs::path(QFile::encodeName(path).toStdString());
}

// Goes through the raw bytes of the path, the reverse of nativePath(), so both directions use Qt's
// file name encoding.
QString fromNative(const fs::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

NotionImportFailure walkFailure(const std::error_code& error, const fs::path& path) {
  return NotionSystemError{QString::fromStdString(error.message()), error.value(), fromNative(path)};
}

// Pushes the file into `consume` piece by piece. One buffer serves all pieces, so a view is valid
// only during the call that receives it.
void readInChunks(const QString& path, const ArchiveSaver::Consumer& consume) {
  auto opened = ImportFiles::openForReading(path, ImportFiles::Kind::regularOnly);
  // A file swapped for a link or a special file since the walk saw it.
  if (!opened)
    raise(opened.error().notRegular ? NotionImportFailure(NotionImportError::unsafePath()) : opened.error().failure);
  QByteArray buffer(NotionArchive::kChunkBytes, Qt::Uninitialized);
  for (;;) {
    const qsizetype got = take(ImportFiles::readSome(*opened, buffer.data(), buffer.size()));
    if (got == 0) break;
    consume(QByteArrayView(buffer.constData(), got));
  }
}

} // namespace

void extractFolder(const QString& source, ArchiveSaver& saver) {
  const fs::path root = nativePath(source).lexically_normal();
  std::string prefix = root.native();
  // The closing slash keeps a sibling from matching: "/x/export/" is no prefix of "/x/export2/a".
  // A root that already ends in one, such as "/", gets no second.
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');

  std::error_code error;
  // Without options the iterator does not descend into linked folders, and a folder it may not
  // read is an error instead of being skipped.
  fs::recursive_directory_iterator items(root, fs::directory_options::none, error);
  if (error) raise(NotionImportError::invalidArchive());

  std::optional<NotionImportFailure> walkError;
  for (const fs::recursive_directory_iterator end; items != end;) {
    saver.checkCancelled();
    const fs::directory_entry& item = *items;
    // A copy, because increment() changes the entry `item` refers to, and the path is still needed
    // if that step fails.
    const fs::path current = item.path();
    // Describes the item itself; status() would follow a link and hide it from the next check.
    const fs::file_status status = item.symlink_status(error);
    if (error) raise(walkFailure(error, current));
    if (fs::is_symlink(status)) raise(NotionImportError::unsafePath());
    if (fs::is_regular_file(status)) {
      const std::string path = current.lexically_normal().native();
      // With the prefix "/x/export/", the path "/x/export/a/b.md" passes and is saved as "a/b.md".
      // The length test also guarantees that something remains after the prefix.
      if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        raise(NotionImportError::unsafePath());
      const std::uintmax_t size = item.file_size(error);
      const std::int64_t declared = error ? 0 : static_cast<std::int64_t>(size);
      const QString full = fromNative(current);
      saver.save(QFile::decodeName(QByteArray::fromStdString(path.substr(prefix.size()))), declared,
                 [&](const ArchiveSaver::Consumer& consume) { readInChunks(full, consume); });
    }
    items.increment(error);
    if (error) {
      // A failed increment() leaves the iterator at the end, so without this stored error an
      // interrupted walk would look complete. The path is that of the last item visited, not
      // necessarily the one that failed.
      walkError = walkFailure(error, current);
      break;
    }
  }
  if (walkError) raise(*walkError);
}

} // namespace velmora::notion_detail

/*
 * Copies attachment files into a folder keyed by the SHA-256 of their bytes, and tells whether a
 * described attachment is already there. Import hashes a private temporary copy to learn the id,
 * then moves it into place; installation starts from a known id and checks the file against it
 * first. Both copy operations over an archive go through the installation path, using a second
 * store as the source. path() fixes the location that contains() checks and installation writes
 * to, and import must arrive at the same one. The only state is the folder's name, so each call
 * judges the disk afresh.
 */
#include "core/storage/WritingAssetStore.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/Identifiers.h"
#include "core/foundation/PrivateFiles.h"
#include "core/storage/Archive.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace {

constexpr qsizetype kChunkBytes = 1'048'576;
// Counted in UTF-8 bytes, because common Linux file systems limit a name to 255 bytes.
// kDisplayNameCharacters is also 240 but counts grapheme clusters, so a name within that limit may
// still be shortened for the disk.
constexpr qsizetype kSafeNameBytes = 240;
constexpr qsizetype kExtensionBytes = 20;
constexpr qsizetype kDisplayNameCharacters = 240;

fs::path toPath(const QString& path) {
  return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// An errno of 0 becomes EIO, because an error_code holding 0 tests as false and callers such as
// importFile would take the failure for a success.
std::error_code errnoCode(int number) {
  return {number != 0 ? number : EIO, std::generic_category()};
}

WritingAssetError systemError(std::error_code error, const fs::path& path) {
  return WritingAssetError::system(error, fromPath(path));
}

WritingAssetError systemError(const PrivateFiles::Failure& failure) {
  return WritingAssetError::system(errnoCode(failure.code), failure.path);
}

// Attachments are the user's own: folders and files no one else can read.
std::expected<void, WritingAssetError> makePrivateFolders(const fs::path& folder) {
  if (auto made = PrivateFiles::makeFolders(fromPath(folder)); !made) return std::unexpected(systemError(made.error()));
  return {};
}

std::expected<void, WritingAssetError> copyPrivately(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, error);
  if (error) return std::unexpected(systemError(error, to));
  // Comes after the copy because copy_file carries over the source's attributes along with its
  // contents. The copy must have its private mode before it is renamed into place, as nothing
  // changes the mode afterwards.
  if (auto restricted = PrivateFiles::restrict(fromPath(to), PrivateFiles::kFileMode); !restricted)
    return std::unexpected(systemError(restricted.error()));
  return {};
}

// Removes a temporary file when the operation ends, however it ends; a
// failure to remove it is of no interest to the caller.
class TemporaryFile {
public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  // Not copyable, since two owners of one path would mean the first to go out of scope deletes the
  // file the other still uses.
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    std::error_code ignored;
    // After a successful rename nothing is left at this path and the call does nothing. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove(path_, ignored);
  }
  const fs::path& path() const { return path_; }

private:
  fs::path path_;
};

// Moves `from` to `to` unless something is already at `to`.
std::error_code moveWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  // The kernel checks and renames in one step, so of two imports racing for one destination the
  // second gets EEXIST. That error goes back to importFile, which then looks at what is there.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return errnoCode(errno);
    // The file system cannot refuse to replace; the caller checked just before.
#endif
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return errnoCode(errno);
}

qsizetype utf8Length(QStringView text) {
  return text.toUtf8().size();
}

bool isLineBreak(char32_t scalar) {
  // U+2028 and U+2029 have to be listed because Unicode classes them as separators, not as control
  // or format characters, so isControlOrFormat() doesn't match them.
  return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool isControlOrFormat(char32_t scalar) {
  const QChar::Category category = QChar::category(scalar);
  return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Drops each character (grapheme cluster) that starts with a line break or
// holds a control or format scalar.
QString withoutBreaksAndControls(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  forEachGrapheme(text, [&](qsizetype start, qsizetype length) {
    const QStringView cluster = QStringView(text).mid(start, length);
    const auto scalars = cluster.toUcs4();
    bool drop = !scalars.isEmpty() && isLineBreak(scalars.front());
    // One such scalar removes the whole cluster: an emoji sequence joined with U+200D disappears
    // entirely, because the joiner is a format character.
    for (const char32_t scalar : scalars) drop = drop || isControlOrFormat(scalar);
    if (!drop) kept.append(cluster);
    return true;
  });
  return kept;
}

} // namespace

QString failureMessage(WritingAssetFailure failure) {
  switch (failure) {
  case WritingAssetFailure::invalidFile: return QStringLiteral("Choose a regular file that Velmora can read.");
  case WritingAssetFailure::tooLarge:
    return QStringLiteral("This file is larger than 2 GB. Choose a smaller file or insert a web link.");
  case WritingAssetFailure::unavailable: return QStringLiteral("This file isn't available on this computer yet.");
  case WritingAssetFailure::invalidDigest:
    return QStringLiteral("The file could not be verified. Try transferring it again.");
  // No sentence here, because WritingAssetError::system() supplies the system's own message for
  // this case.
  case WritingAssetFailure::fileSystem: return {};
  }
  return {};
}

WritingAssetError WritingAssetError::of(WritingAssetFailure failure) {
  return {failure, 0, failureMessage(failure), {}};
}

WritingAssetError WritingAssetError::system(std::error_code error, QString path) {
  return {WritingAssetFailure::fileSystem, error.value(), QString::fromStdString(error.message()), std::move(path)};
}

std::optional<QString> WritingAssetStore::path(const WritingMedia& media) const {
  // Validity comes first because it guarantees that the id is 64 hexadecimal digits. With
  // safeName() removing every slash, the result is exactly two levels below the directory.
  if (!media.isValid() || !media.assetID) return std::nullopt;
  return directory_ + QLatin1Char('/') + *media.assetID + QLatin1Char('/') + safeName(media.name);
}

bool WritingAssetStore::contains(const WritingMedia& media) const {
  const std::optional<QString> location = path(media);
  if (!location) return false;
  const fs::path file = toPath(*location);
  std::error_code error;
  // symlink_status describes the link itself, so a link to a perfectly good file answers false. A
  // missing file isn't of the regular type either and ends here too.
  if (fs::symlink_status(file, error).type() != fs::file_type::regular || error) return false;
  // Without a recorded size, a regular file of any length counts as present.
  if (!media.byteCount) return true;
  const std::uintmax_t size = fs::file_size(file, error);
  return !error && size == static_cast<std::uintmax_t>(*media.byteCount);
}

std::expected<QString, WritingAssetError> WritingAssetStore::digest(const QString& file, std::int64_t limit) {
  const fs::path path = toPath(file);
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(systemError(errnoCode(errno), path));
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};

  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::vector<char> chunk(static_cast<std::size_t>(kChunkBytes));
  std::int64_t total = 0;
  for (;;) {
    const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
    if (count < 0) {
      // A signal interrupted the read before any data arrived; nothing was consumed, so the same
      // read is simply repeated.
      if (errno == EINTR) continue;
      return std::unexpected(systemError(errnoCode(errno), path));
    }
    if (count == 0) break;
    total += count;
    // Tested on the bytes actually read, so a file that grows after its size was checked is still
    // stopped, at most one chunk past the limit. A total equal to the limit passes.
    if (total > limit) return std::unexpected(WritingAssetError::of(WritingAssetFailure::tooLarge));
    hash.addData(QByteArrayView(chunk.data(), static_cast<qsizetype>(count)));
  }
  return QString::fromLatin1(hash.result().toHex());
}

QString WritingAssetStore::safeName(const QString& displayName) {
  QString name = displayName;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  name.replace(QLatin1Char(':'), QLatin1Char('_'));
  name.replace(QLatin1Char('\\'), QLatin1Char('_'));
  // Must run before the test for "." and "..", since dropping characters can produce them: a dot,
  // a bell character and a dot become "..", which would name the parent folder.
  name = withoutBreaksAndControls(name);
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QStringLiteral("file");

  // The extension is the text after the last dot, when there is text on both
  // sides of it.
  QString stem = name;
  QString suffix;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // ".profile" (dot at 0) and "notes." (dot last) have no extension, and "a.tar.gz" has only
  // ".gz". A longer tail than the limit stays in the stem and can be cut with it.
  if (dot > 0 && dot < name.size() - 1 && utf8Length(QStringView(name).mid(dot + 1)) <= kExtensionBytes) {
    stem = name.left(dot);
    suffix = name.mid(dot);
  }

  qsizetype bytes = utf8Length(stem) + utf8Length(suffix);
  if (bytes > kSafeNameBytes) {
    auto clusters = graphemeRanges(stem);
    // Whole clusters leave from the end of the stem, so no character is split and the suffix
    // survives. With 250 ASCII letters plus ".pdf", bytes starts at 254; 14 letters go, and 236 +
    // 4 makes 240.
    while (bytes > kSafeNameBytes && !clusters.empty()) {
      const auto [start, length] = clusters.back();
      bytes -= utf8Length(QStringView(stem).mid(start, length));
      clusters.pop_back();
    }
    stem.truncate(clusters.empty() ? 0 : clusters.back().first + clusters.back().second);
  }
  return stem + suffix;
}

std::expected<WritingMedia, WritingAssetError> WritingAssetStore::importFile(const QString& source,
                                                                             const QString& mimeType,
                                                                             const std::optional<QString>& name) const {
  const fs::path sourcePath = toPath(source);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(sourcePath, error);
  if (error) return std::unexpected(systemError(error, sourcePath));
  if (status.type() != fs::file_type::regular)
    return std::unexpected(WritingAssetError::of(WritingAssetFailure::invalidFile));
  // A size that cannot be read passes here; the digest enforces the limit.
  const std::uintmax_t sourceSize = fs::file_size(sourcePath, error);
  if (!error && sourceSize > static_cast<std::uintmax_t>(maximumBytes))
    return std::unexpected(WritingAssetError::of(WritingAssetFailure::tooLarge));

  const fs::path directory = toPath(directory_);
  if (auto made = makePrivateFolders(directory); !made) return std::unexpected(made.error());
  // Lies in the store's top folder because the asset id isn't known until the copy is hashed. The
  // guard exists before copying starts, so a copy that fails halfway is removed as well.
  const TemporaryFile copy(directory / (".import-" + newIdentifier().toStdString()));
  if (auto copied = copyPrivately(sourcePath, copy.path()); !copied) return std::unexpected(copied.error());

  // Hashes the copy, not the source, so the id describes the bytes being stored even if the source
  // changes meanwhile. The size below is taken from the copy for the same reason.
  auto assetID = digest(fromPath(copy.path()));
  if (!assetID) return std::unexpected(assetID.error());
  const std::uintmax_t size = fs::file_size(copy.path(), error);
  if (error) return std::unexpected(systemError(error, copy.path()));

  const QString displayName = name.value_or(QFileInfo(source).fileName());
  WritingMedia media;
  media.assetID = *assetID;
  media.name = displayName.left(graphemePrefixLength(displayName, kDisplayNameCharacters));
  media.mimeType = mimeType;
  media.byteCount = static_cast<std::int64_t>(size);
  // Cutting to 240 characters doesn't guarantee a valid name: 240 emoji of 8 bytes each make 1920
  // bytes, over the 1024 that isValid() allows. An empty name or an overlong media type also ends
  // here, before an asset folder is made.
  if (!media.isValid()) return std::unexpected(WritingAssetError::of(WritingAssetFailure::invalidFile));

  const fs::path assetFolder = directory / assetID->toStdString();
  if (auto made = makePrivateFolders(assetFolder); !made) return std::unexpected(made.error());
  // Must give the same place as path(media), because the contains() call below looks there.
  const fs::path destination = assetFolder / toPath(safeName(media.name));
  // Whatever is already there is the same asset under the same name.
  if (fs::exists(fs::symlink_status(destination, error))) return media;
  // A failed move still counts as success when the file is now in place, as when another import of
  // the same file got there first.
  if (const std::error_code moved = moveWithoutReplacing(copy.path(), destination); moved && !contains(media))
    return std::unexpected(systemError(moved, destination));
  return media;
}

std::expected<void, WritingAssetError> WritingAssetStore::installDownloadedFile(const QString& file,
                                                                                const WritingMedia& media) const {
  const std::optional<QString> location = path(media);
  // Past this point media.assetID is known to be set, since path() gives nothing without one; the
  // digest comparison below depends on that.
  if (!location) return std::unexpected(WritingAssetError::of(WritingAssetFailure::invalidFile));
  const fs::path destination = toPath(*location);

  const fs::path filePath = toPath(file);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(filePath, error);
  if (error) return std::unexpected(systemError(error, filePath));
  if (status.type() != fs::file_type::regular)
    return std::unexpected(WritingAssetError::of(WritingAssetFailure::invalidFile));
  // A file that does not have the recorded size cannot be the expected one.
  const std::uintmax_t size = fs::file_size(filePath, error);
  if (error || size > static_cast<std::uintmax_t>(maximumBytes) ||
      (media.byteCount && size != static_cast<std::uintmax_t>(*media.byteCount)))
    return std::unexpected(WritingAssetError::of(WritingAssetFailure::invalidDigest));
  const auto fileDigest = digest(file);
  if (!fileDigest) return std::unexpected(fileDigest.error());
  if (*fileDigest != *media.assetID) return std::unexpected(WritingAssetError::of(WritingAssetFailure::invalidDigest));

  const fs::path assetFolder = destination.parent_path();
  if (auto made = makePrivateFolders(assetFolder); !made) return std::unexpected(made.error());
  // In the destination's own folder, so that the final rename stays within one file system and
  // replaces the old file in a single step.
  const TemporaryFile copy(assetFolder / (".download-" + newIdentifier().toStdString()));
  if (auto copied = copyPrivately(filePath, copy.path()); !copied) return std::unexpected(copied.error());
  if (::rename(copy.path().c_str(), destination.c_str()) != 0)
    return std::unexpected(systemError(errnoCode(errno), destination));
  return {};
}

std::expected<void, WritingAssetError> WritingAssetStore::copyReferenced(const Archive& archive,
                                                                         const WritingAssetStore& source) const {
  for (const WritingMedia& media : referencedWritingMedia(archive)) {
    // An entry with only a web address has no asset id and ends the copy here too.
    if (!media.isValid() || !media.assetID)
      return std::unexpected(WritingAssetError::of(WritingAssetFailure::unavailable));
    // Presence is judged by type and size, not by digest, so a file already here isn't hashed
    // again.
    if (contains(media)) continue;
    if (!source.contains(media)) return std::unexpected(WritingAssetError::of(WritingAssetFailure::unavailable));
    // path() surely has a value here, because source.contains() has just needed it.
    if (auto installed = installDownloadedFile(*source.path(media), media); !installed) return installed;
  }
  return {};
}

std::expected<std::vector<WritingMedia>, WritingAssetError>
WritingAssetStore::copyAvailable(const Archive& archive, const WritingAssetStore& source) const {
  std::vector<WritingMedia> missing;
  for (const WritingMedia& media : referencedWritingMedia(archive)) {
    // This store is asked first, so an attachment it already holds isn't reported missing when the
    // source lacks it.
    if (media.isValid() && media.assetID && contains(media)) continue;
    if (!media.isValid() || !media.assetID || !source.contains(media)) {
      missing.push_back(media);
      continue;
    }
    auto installed = installDownloadedFile(*source.path(media), media);
    if (installed) continue;
    // Only a mismatch with the media is passed over. Any other failure ends the walk, and the list
    // gathered so far is not returned.
    if (installed.error().failure != WritingAssetFailure::invalidDigest) return std::unexpected(installed.error());
    missing.push_back(media);
  }
  return missing;
}

} // namespace velmora

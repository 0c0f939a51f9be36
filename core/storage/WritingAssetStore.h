#pragma once
// A content-addressed folder of attachment files. A file is named by the
// lower-case hexadecimal SHA-256 of its bytes (its asset id) and lives at
// <directory>/<asset id>/<safeName(display name)>, at most 2 GiB. The store
// is a value naming its folder (which need not exist; writing operations
// create it); every operation works on the file system synchronously.
//
// Placement is all or nothing: a file reaches its place only by one rename of
// a complete, verified temporary copy (".import-" + UUID in the folder,
// ".download-" + UUID in the asset's folder), and the temporary file is
// removed on every exit. Concurrent use of one folder is safe: temporary
// names are unique, an import that finds its destination taken takes the
// existing file as its own, and an install replaces a file with identical
// verified bytes. Asset folders are never deleted.
//
// Files are looked at without following symbolic links: a link is never a
// regular file here.

#include "core/storage/WritingMedia.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace velmora {

struct Archive;

// The store's own failures, plus fileSystem for a failure of the file system
// passed through with its system message and errno.
enum class WritingAssetFailure { invalidFile, tooLarge, unavailable, invalidDigest, fileSystem };

struct WritingAssetError {
  WritingAssetFailure failure = WritingAssetFailure::fileSystem;
  int code = 0;    // errno of a file-system failure, else 0
  QString message; // the sentence shown to the user
  QString path;    // the file a file-system failure concerns, else empty

  QString description() const { return message; }

  static WritingAssetError of(WritingAssetFailure failure);
  static WritingAssetError system(std::error_code error, QString path);

  friend bool operator==(const WritingAssetError&, const WritingAssetError&) = default;
};

class WritingAssetStore {
public:
  // 2 GiB: a file of exactly this size is accepted, one byte more is not.
  static constexpr std::int64_t maximumBytes = 2'147'483'648;

  explicit WritingAssetStore(QString directory) : directory_(std::move(directory)) {}
  const QString& directory() const { return directory_; }

  // <directory>/<asset id>/<safe name>; nothing for an invalid media or one
  // without an asset id. Does not look at the disk.
  std::optional<QString> path(const WritingMedia& media) const;

  // A regular file at path(media), of the media's byte count when it has one.
  // Reads two attributes; never hashes.
  bool contains(const WritingMedia& media) const;

  // Stores a user's regular file (not a link, not a folder) and returns its
  // media: asset id = digest, the given name (or the file's own name) cut to
  // 240 characters, the media type, the byte count. An identical file already
  // at the destination is kept and taken as the stored one. Failures:
  // invalidFile, tooLarge (checked before copying, and again while hashing),
  // fileSystem.
  std::expected<WritingMedia, WritingAssetError> importFile(const QString& source, const QString& mimeType,
                                                            const std::optional<QString>& name = std::nullopt) const;

  // Verifies a file obtained elsewhere against the media (size, then digest)
  // and renames a copy onto the media's place, replacing what is there. The
  // given file stays. Failures: invalidFile (media without a place, or not a
  // regular file), invalidDigest, fileSystem.
  std::expected<void, WritingAssetError> installDownloadedFile(const QString& file, const WritingMedia& media) const;

  // Makes sure every attachment referencedWritingMedia(archive) lists is in
  // this store, installing missing ones from `source`. Stops at the first
  // failure (unavailable when neither store has a file); files copied before
  // it stay.
  std::expected<void, WritingAssetError> copyReferenced(const Archive& archive, const WritingAssetStore& source) const;
  // The same for a backup being restored: an attachment that neither store
  // holds, or whose copy in `source` doesn't match its id, is passed over and
  // returned (in the order referencedWritingMedia lists them); its block then
  // waits for the file as for one that hasn't arrived yet. Only a failure of
  // the file system stops the copy.
  std::expected<std::vector<WritingMedia>, WritingAssetError> copyAvailable(const Archive& archive,
                                                                            const WritingAssetStore& source) const;

  // The lower-case hexadecimal SHA-256 of a file, read in 1 MiB chunks;
  // tooLarge as soon as more than `limit` bytes were read.
  static std::expected<QString, WritingAssetError> digest(const QString& file, std::int64_t limit = maximumBytes);

  // The file name used on disk for a display name: "/", ":" and "\" become
  // "_"; characters that are line breaks or hold a control or format scalar
  // are dropped; "", "." and ".." become "file"; the result is cut to 240
  // UTF-8 bytes at a character boundary, keeping an extension of up to 20
  // bytes. Never fails.
  static QString safeName(const QString& displayName);

private:
  QString directory_;
};

QString failureMessage(WritingAssetFailure failure);

} // namespace velmora

#pragma once
// Safe extraction of a Notion export (a ZIP archive or its unzipped folder)
// into a destination folder, before any page is read.
//
// extract(source, destination, limits, progress, cancelled):
// - creates destination/"files" (0700, missing parents too); every file of
//   the export is streamed into "files/.part-<UUID>" (0600, created
//   exclusively), measured against the limits while it is written, hashed
//   with SHA-256 and renamed to "files/<digest>" (a second copy of the same
//   bytes is dropped). Nothing is ever written at a path taken from the
//   export.
// - A folder is walked whole (hidden files too); a symbolic link anywhere,
//   or an item outside the folder, is unsafePath; other non-regular items
//   are skipped; each file is opened without following links and must still
//   be regular. A walk error stops the walk and is returned after it.
// - Anything else is read as a ZIP: the end records' entry count
//   (ZipEndRecords.h) above `files` is tooLarge before anything is stored;
//   the reader must then list exactly that many entries; every entry path
//   (directories included) must pass normalizedPath(); symbolic links are
//   unsafePath; each entry is read in 64 KiB chunks and its CRC-32 checked.
//   Damaged, truncated, encrypted or unsupported entries are invalidArchive.
// - Per file: a repeated normalised path or an empty one is unsafePath;
//   `files` files already stored, a declared size below 0 or above
//   `fileBytes`, or a total beyond `totalBytes` is tooLarge; more bytes than
//   declared (a zip bomb stops at the first chunk past it) is tooLarge,
//   fewer is invalidArchive; a temporary file that cannot be created is "There
//   isn’t enough space to prepare this export.".
// - A missing source is "The export is no longer available. Choose it
//   again.". Cancellation is polled at every item, entry, file and chunk.
// - progress(n) after each stored file with the count so far.
// - Returns the records in storing order. On failure nothing is removed:
//   the caller discards the destination.
//
// normalizedPath(): "\" becomes "/", NFC; unsafe are a leading "/", U+0000
// anywhere, a drive letter ("^[A-Za-z]:"), more than 32,767 UTF-8 bytes and a
// ".." component; empty and "." components are dropped. The result may be
// empty.

#include "core/import/NotionImportError.h"
#include "core/import/NotionImportRecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::NotionArchive {

struct Limits {
  std::int64_t files = 100'000;
  std::int64_t fileBytes = 1'073'741'824;
  std::int64_t totalBytes = 8'589'934'592;

  friend bool operator==(const Limits&, const Limits&) = default;
};

using Progress = std::function<void(std::int64_t storedFiles)>;
using Cancelled = std::function<bool()>;

inline constexpr qsizetype kChunkBytes = 65536;

NotionOutcome<std::vector<NotionImportFile>> extract(const QString& source, const QString& destination,
                                                     const Limits& limits, const Progress& progress,
                                                     const Cancelled& cancelled);

std::expected<QString, NotionImportError> normalizedPath(const QString& path);

} // namespace velmora::NotionArchive

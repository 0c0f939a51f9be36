#pragma once
// The number of entries a ZIP file's end records declare, read before the
// archive is opened so that an archive declaring too many entries is refused
// before anything is stored.
//
// zipEntryCount():
// - the end of central directory record is the last "PK\5\6" in the final
//   65,557 bytes whose comment ends exactly at the end of the file (so bytes
//   after the archive are refused);
// - single disk only: both disk numbers 0 and the entries on this disk equal
//   to the total;
// - a total of 0xFFFF is a ZIP64 archive: the 20 bytes before the record
//   must be a ZIP64 locator (disk 0, one disk in all) pointing at a ZIP64
//   record inside the file with the same single-disk checks; its total is
//   the answer;
// - anything else that fails: invalidArchive. Errors of opening and reading
//   pass through; the file is closed on every way out.
//
// zipEndRecord() also gives where the central directory lies, as the record
// that counted the entries states it; zipNamesHoldNul() walks that directory
// and tells whether any entry name holds a NUL byte (the ZIP reader hands
// names over as C strings, cut at the first NUL). A directory that does not
// add up is invalidArchive.

#include "core/import/NotionImportError.h"

#include <QString>

#include <cstdint>

namespace velmora {

struct ZipEndRecord {
  std::uint64_t entries = 0;
  std::uint64_t directoryOffset = 0;
  std::uint64_t directorySize = 0;
};

NotionOutcome<ZipEndRecord> zipEndRecord(const QString& path);
NotionOutcome<std::uint64_t> zipEntryCount(const QString& path);
NotionOutcome<bool> zipNamesHoldNul(const QString& path, const ZipEndRecord& end);

} // namespace velmora

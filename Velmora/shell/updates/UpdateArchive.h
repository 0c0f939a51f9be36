#pragma once
// Unpacking a verified update archive (ZIP) into a staging folder. Entries
// are checked before anything is written: every name must stay inside the
// folder (no absolute names, no "..", no backslashes), links are refused,
// and the unpacked bytes are counted as they are read, so an archive that
// claims small sizes cannot fill the disk. Blocks: run it off the GUI thread.

#include <QString>

#include <cstdint>
#include <expected>

namespace velmora {

inline constexpr std::int64_t kMaximumUnpackedBytes = std::int64_t(2) << 30;
inline constexpr std::int64_t kMaximumArchiveEntries = 100000;

// Unpacks `archive` into `folder` (created; it should not exist yet). Keeps
// the owner's execute permission of each file. On failure the folder may
// hold part of the archive; the caller removes it.
std::expected<void, QString> unpackUpdateArchive(const QString& archive, const QString& folder);

// Whether a name inside the archive is safe to write under a folder.
bool safeArchiveEntryName(const QString& name);

} // namespace velmora

/*
 * Finds a ZIP archive's central directory from the records at the end of the file and checks the
 * entry names in it. zipEndRecord() locates the classic end record and follows it to the ZIP64 one
 * when needed; its result tells zipNamesHoldNul() where to walk. Reads go through readAt() at
 * explicit offsets, and a layout that breaks the expected structure is answered as an invalid
 * archive.
 */
#include "core/import/ZipEndRecords.h"

#include "core/import/ImportFiles.h"

#include <QByteArray>

#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype kEndRecord = 22;
// The record ends with a comment whose length is a 16-bit field, so it starts at most 22 + 65535 =
// 65557 bytes before the end.
constexpr qsizetype kLongestTail = kEndRecord + 65535;
constexpr qsizetype kLocator = 20;
constexpr qsizetype kZip64Record = 56;

// Little-endian field of `width` bytes at `at`; nothing when it lies beyond
// the bytes.
std::optional<std::uint64_t> field(const QByteArray& bytes, qsizetype at, int width) {
  if (at < 0 || at + width > bytes.size()) return std::nullopt;
  std::uint64_t value = 0;
  // Starts at the highest byte, so the bytes 34 12 (hexadecimal) read as 0x1234.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool signatureAt(const QByteArray& bytes, qsizetype at, char third, char fourth) {
  return at >= 0 && at + 4 <= bytes.size() && bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == third &&
         bytes[at + 3] == fourth;
}

// Loops because pread() may return fewer bytes than asked. Reaching the end of the file is no
// error: the result is then shorter, and callers that need the full length compare sizes.
NotionOutcome<QByteArray> readAt(const ImportFiles::FileHandle& file, std::int64_t offset, qsizetype length) {
  QByteArray bytes(length, Qt::Uninitialized);
  qsizetype done = 0;
  while (done < length) {
    const ssize_t got = ::pread(file.fd(), bytes.data() + done, static_cast<std::size_t>(length - done), offset + done);
    if (got < 0) {
      // A signal interrupted the read before any byte arrived, so the same range is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(NotionImportFailure::system(errno, file.path()));
    }
    if (got == 0) break;
    done += got;
  }
  bytes.truncate(done);
  return bytes;
}

std::unexpected<NotionImportFailure> invalid() {
  return std::unexpected(NotionImportFailure(NotionImportError::invalidArchive()));
}

} // namespace

NotionOutcome<ZipEndRecord> zipEndRecord(const QString& path) {
  auto opened = ImportFiles::openForReading(path);
  if (!opened) return std::unexpected(opened.error().failure);
  const ImportFiles::FileHandle& file = *opened;

  const off_t end = ::lseek(file.fd(), 0, SEEK_END);
  if (end < 0) return std::unexpected(NotionImportFailure::system(errno, path));
  const std::int64_t size = end;
  if (size < kEndRecord) return invalid();

  const qsizetype tail = static_cast<qsizetype>(std::min<std::int64_t>(size, kLongestTail));
  auto read = readAt(file, size - tail, tail);
  if (!read) return std::unexpected(read.error());
  const QByteArray& t = *read;
  if (t.size() != tail) return invalid();

  qsizetype record = -1;
  // Searches backwards, since the record lies near the end. The signature may also occur by chance
  // inside a comment, so a match counts only if its comment ends exactly at the end of the file:
  // in a 100-byte file without comment, 78 + 22 + 0 = 100.
  for (qsizetype p = t.size() - kEndRecord; p >= 0; --p) {
    if (!signatureAt(t, p, 5, 6)) continue;
    if (p + kEndRecord + static_cast<qsizetype>(*field(t, p + 20, 2)) == t.size()) {
      record = p;
      break;
    }
  }
  if (record < 0) return invalid();

  const std::uint64_t disk = *field(t, record + 4, 2);
  const std::uint64_t directoryDisk = *field(t, record + 6, 2);
  const std::uint64_t onDisk = *field(t, record + 8, 2);
  const std::uint64_t total = *field(t, record + 10, 2);
  // Archives split over several disks are refused.
  if (disk != 0 || directoryDisk != 0 || onDisk != total) return invalid();
  // A count of 0xFFFF says that the real one stands in the ZIP64 record. The result takes the
  // directory's offset before its size, the reverse of their order in the record.
  if (total != 0xFFFF) return ZipEndRecord{total, *field(t, record + 16, 4), *field(t, record + 12, 4)};

  // ZIP64: the locator stands right before the classic record.
  const qsizetype locator = record - kLocator;
  if (locator < 0 || !signatureAt(t, locator, 6, 7) || *field(t, locator + 4, 4) != 0 ||
      *field(t, locator + 16, 4) != 1)
    return invalid();
  const std::uint64_t offset = *field(t, locator + 8, 8);
  // Subtracting after the first test avoids offset + 56, which could wrap around for a huge
  // offset.
  if (offset > static_cast<std::uint64_t>(size) || static_cast<std::uint64_t>(size) - offset < kZip64Record)
    return invalid();
  auto zip64 = readAt(file, static_cast<std::int64_t>(offset), kZip64Record);
  if (!zip64) return std::unexpected(zip64.error());
  const QByteArray& r = *zip64;
  const auto thisDisk = field(r, 16, 4);
  const auto startDisk = field(r, 20, 4);
  const auto entriesHere = field(r, 24, 8);
  const auto entries = field(r, 32, 8);
  // The fields are still optional here: one missing after a short read differs from 0 and is
  // refused as well.
  if (!signatureAt(r, 0, 6, 6) || thisDisk != 0u || startDisk != 0u || !entries || entriesHere != entries)
    return invalid();
  return ZipEndRecord{*entries, *field(r, 48, 8), *field(r, 40, 8)};
}

NotionOutcome<std::uint64_t> zipEntryCount(const QString& path) {
  auto end = zipEndRecord(path);
  if (!end) return std::unexpected(end.error());
  return end->entries;
}

// Walks the directory that zipEndRecord() described and stops at the first name with a NUL byte,
// so entries after it are not examined.
NotionOutcome<bool> zipNamesHoldNul(const QString& path, const ZipEndRecord& end) {
  auto opened = ImportFiles::openForReading(path);
  if (!opened) return std::unexpected(opened.error().failure);
  const off_t size = ::lseek(opened->fd(), 0, SEEK_END);
  if (size < 0) return std::unexpected(NotionImportFailure::system(errno, path));
  // Again written as a subtraction, so that a huge size cannot overflow the sum.
  if (end.directoryOffset > static_cast<std::uint64_t>(size) ||
      end.directorySize > static_cast<std::uint64_t>(size) - end.directoryOffset)
    return invalid();
  // Entry by entry, so a large directory never sits in memory whole.
  constexpr qsizetype kHeader = 46;
  std::uint64_t at = end.directoryOffset;
  const std::uint64_t stop = end.directoryOffset + end.directorySize;
  for (std::uint64_t entry = 0; entry < end.entries; ++entry) {
    if (at + kHeader > stop) return invalid();
    auto header = readAt(*opened, static_cast<std::int64_t>(at), kHeader);
    if (!header) return std::unexpected(header.error());
    if (header->size() != kHeader || !signatureAt(*header, 0, 1, 2)) return invalid();
    const std::uint64_t nameLength = *field(*header, 28, 2);
    const std::uint64_t extraLength = *field(*header, 30, 2);
    const std::uint64_t commentLength = *field(*header, 32, 2);
    // Only the name must fit here, as only it is read; the extra field and comment are skipped by
    // length, and the next entry's header check catches a step past the end.
    if (at + kHeader + nameLength > stop) return invalid();
    auto name = readAt(*opened, static_cast<std::int64_t>(at + kHeader), static_cast<qsizetype>(nameLength));
    if (!name) return std::unexpected(name.error());
    if (name->contains('\0')) return true;
    // Entries have no fixed size: a name of 8 bytes without extra field or comment moves on by 46
    // + 8 = 54.
    at += kHeader + nameLength + extraLength + commentLength;
  }
  return false;
}

} // namespace velmora

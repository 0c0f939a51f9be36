// The ZIP half of NotionArchive::extract(), over libzip.

#include "core/import/Crc32.h"
#include "core/import/NotionArchiveSaver.h"
#include "core/import/NotionImportThrow.h"
#include "core/import/ZipEndRecords.h"

#include <QFile>

#include <zip.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <memory>

namespace velmora::notion_detail {

namespace {

// Uses zip_discard() because the archive is opened only for reading: closing it has nothing to
// write back.
struct CloseArchive {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

enum class EntryKind { file, directory, symbolicLink };

// Tries the external attributes first and falls back to the name. On Unix the file mode sits in
// the upper 16 bits: attributes 0xA1FF0000 shift down to 0xA1FF, octal 120777, a symbolic link. A
// DOS entry is a directory when bit 0x10 is set. An entry that none of these tests settles is a
// directory if its name ends in a slash, otherwise a file.
EntryKind kindOf(zip_t* archive, zip_uint64_t index, const char* name) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0) {
    if (system == ZIP_OPSYS_UNIX) {
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      if (S_ISLNK(mode)) return EntryKind::symbolicLink;
      if (S_ISDIR(mode)) return EntryKind::directory;
    } else if (system == ZIP_OPSYS_DOS && (attributes & 0x10u) != 0) {
      return EntryKind::directory;
    }
  }
  const std::size_t length = std::strlen(name);
  return length > 0 && name[length - 1] == '/' ? EntryKind::directory : EntryKind::file;
}

// What the reader's error means here: damage, encryption and unsupported
// methods are the archive's fault and get its sentence; failures of the
// machine (reading, memory) pass through with the reader's own message.
NotionImportFailure readerFailure(zip_error_t* error, const QString& source) {
  switch (zip_error_code_zip(error)) {
  case ZIP_ER_CRC:
  case ZIP_ER_INCONS:
  case ZIP_ER_ZLIB:
  case ZIP_ER_COMPRESSED_DATA:
  case ZIP_ER_EOF:
  case ZIP_ER_NOZIP:
  case ZIP_ER_NOPASSWD:
  case ZIP_ER_WRONGPASSWD:
  case ZIP_ER_ENCRNOTSUPP:
  case ZIP_ER_COMPNOTSUPP: return NotionImportError::invalidArchive();
  default: return NotionSystemError{QString::fromUtf8(zip_error_strerror(error)), zip_error_code_zip(error), source};
  }
}

} // namespace

// Walks the entries in index order and hands the regular files to the saver, throwing at the first
// problem, so files saved before it have already been written. fileLimit must not be negative,
// because it is compared as an unsigned number.
void extractZip(const QString& source, std::int64_t fileLimit, ArchiveSaver& saver) {
  const ZipEndRecord end = take(zipEndRecord(source));
  const std::uint64_t declared = end.entries;
  // Tested before zip_open(), so an archive declaring too many entries is refused before libzip
  // loads its directory.
  if (declared > static_cast<std::uint64_t>(fileLimit)) raise(NotionImportError::tooLarge());

  int openError = 0;
  std::unique_ptr<zip_t, CloseArchive> archive(
      zip_open(QFile::encodeName(source).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
  if (!archive) raise(NotionImportError::invalidArchive());
  // The reader would hand such a name over cut short.
  if (take(zipNamesHoldNul(source, end))) raise(NotionImportError::unsafePath());

  const zip_int64_t listed = zip_get_num_entries(archive.get(), 0);
  if (listed < 0) raise(NotionImportError::invalidArchive());
  std::uint64_t seen = 0;
  // One buffer serves all entries. A chunk handed to the consumer is a view into it and holds its
  // bytes only until the next zip_fread().
  QByteArray buffer(NotionArchive::kChunkBytes, Qt::Uninitialized);
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(listed); ++index) {
    saver.checkCancelled();
    // Counts directories too, since the declared number covers every entry. This stops a list
    // longer than declared; the test after the loop catches a shorter one.
    if (++seen > declared) raise(NotionImportError::invalidArchive());

    const char* name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (name == nullptr) raise(NotionImportError::invalidArchive());
    const QString path = QString::fromUtf8(name);
    // Called for its exception alone; the result is dropped and save() receives the path as read.
    // Standing before the kind test, it also checks the names of directories.
    normalizedOrThrow(path);
    const EntryKind kind = kindOf(archive.get(), index, name);
    if (kind == EntryKind::symbolicLink) raise(NotionImportError::unsafePath());
    if (kind == EntryKind::directory) continue;

    zip_stat_t stat;
    zip_stat_init(&stat);
    // Both valid bits are required because the size goes to save() and the checksum is compared
    // after reading; without its bit a field holds no usable value.
    if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        (stat.valid & ZIP_STAT_CRC) == 0)
      raise(NotionImportError::invalidArchive());
    // libzip's size is unsigned; above 2^63 - 1 the cast below would turn it negative.
    if (stat.size > static_cast<zip_uint64_t>(std::numeric_limits<std::int64_t>::max()))
      raise(NotionImportError::tooLarge());

    // The lambda borrows stat, buffer and the archive by reference, so save() has to run it before
    // returning.
    saver.save(path, static_cast<std::int64_t>(stat.size), [&](const ArchiveSaver::Consumer& consume) {
      std::unique_ptr<zip_file_t, CloseEntry> entry(zip_fopen_index(archive.get(), index, 0));
      // With no entry open the error is held by the archive; once reading has begun it is held by
      // the entry.
      if (!entry) raise(readerFailure(zip_get_error(archive.get()), source));
      Crc32 crc;
      for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (got < 0) raise(readerFailure(zip_file_get_error(entry.get()), source));
        if (got == 0) break;
        const QByteArrayView chunk(buffer.constData(), static_cast<qsizetype>(got));
        crc.add(chunk);
        consume(chunk);
      }
      // The sum is complete only after the last chunk, so the consumer has already received all
      // the bytes when a mismatch throws.
      if (crc.value() != stat.crc) raise(NotionImportError::invalidArchive());
    });
  }
  if (seen != declared) raise(NotionImportError::invalidArchive());
}

} // namespace velmora::notion_detail

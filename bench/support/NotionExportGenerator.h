#pragma once
// Notion exports made up on the spot, for the import's tests and benchmarks;
// no real export is ever committed or fetched. Header-only, so tests and
// benchmarks use it without a library of their own.
//
// - RawZip: our own ZIP writer, byte by byte, so an archive can lie on
//   purpose: wrong CRC or sizes, symbolic-link or directory attributes,
//   encrypted flags, unknown methods, names with "..", NUL or drive letters,
//   false entry counts, several disks, ZIP64 end records, comments and bytes
//   after the end.
// - deflated(): raw deflate data made by libzip, to put real compressed
//   entries (zip bombs among them) into a RawZip.
// - writeZip(): an ordinary archive written by libzip (deflated entries).
// - NotionExportShape / generateExport(): an export of HTML or Markdown
//   pages with CSV databases, nested page folders, links between pages,
//   dates, check boxes and attachments, deterministic for one shape.
// - writeFolder(): the files of an export laid out in a folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <zip.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testexport {

using Files = std::vector<std::pair<QString, QByteArray>>;

inline std::uint32_t crc32Of(QByteArrayView bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    c ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

// ---- raw ZIP writer ----

struct RawEntry {
  QByteArray name;
  // The bytes as stored: compressed already when method is 8.
  QByteArray stored;
  // The bytes the entry stands for (CRC and size come from them).
  QByteArray plain;
  std::uint16_t method = 0;
  std::optional<std::uint32_t> crc;
  std::optional<std::uint64_t> declaredSize;
  std::uint8_t madeBy = 3; // UNIX
  std::uint32_t externalAttributes = 0100644u << 16;
  std::uint16_t flags = 0x0800; // names are UTF-8

  static RawEntry file(QByteArray name, QByteArray bytes) {
    RawEntry entry;
    entry.name = std::move(name);
    entry.stored = bytes;
    entry.plain = std::move(bytes);
    return entry;
  }
  static RawEntry directory(QByteArray name) {
    RawEntry entry;
    entry.name = std::move(name);
    entry.externalAttributes = (040755u << 16) | 0x10u;
    return entry;
  }
  static RawEntry symbolicLink(QByteArray name, QByteArray target) {
    RawEntry entry = file(std::move(name), std::move(target));
    entry.externalAttributes = 0120777u << 16;
    return entry;
  }
};

struct RawOptions {
  // Entry counts written into the end records (default: the real count).
  std::optional<std::uint64_t> declaredEntries;
  std::optional<std::uint64_t> declaredEntriesOnDisk;
  std::uint16_t diskNumber = 0;
  bool zip64 = false;
  // ZIP64 locator fields, for broken ones.
  std::optional<std::uint64_t> zip64RecordOffset;
  std::uint32_t zip64Disks = 1;
  // The classic record says 0xFFFF without a ZIP64 locator.
  bool bareFFFF = false;
  QByteArray comment;
  QByteArray trailing;
};

namespace detail {
inline void le(QByteArray& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFFu));
}
} // namespace detail

inline QByteArray rawZip(const std::vector<RawEntry>& entries, const RawOptions& options = {}) {
  using detail::le;
  QByteArray out;
  QByteArray directory;
  for (const RawEntry& entry : entries) {
    const std::uint32_t crc = entry.crc.value_or(crc32Of(entry.plain));
    const std::uint64_t size = entry.declaredSize.value_or(static_cast<std::uint64_t>(entry.plain.size()));
    const std::uint64_t offset = static_cast<std::uint64_t>(out.size());
    out.append("PK\3\4", 4);
    le(out, 20, 2);
    le(out, entry.flags, 2);
    le(out, entry.method, 2);
    le(out, 0, 4); // time and date
    le(out, crc, 4);
    le(out, static_cast<std::uint64_t>(entry.stored.size()), 4);
    le(out, size, 4);
    le(out, static_cast<std::uint64_t>(entry.name.size()), 2);
    le(out, 0, 2);
    out.append(entry.name);
    out.append(entry.stored);

    directory.append("PK\1\2", 4);
    le(directory, (static_cast<std::uint64_t>(entry.madeBy) << 8) | 20u, 2);
    le(directory, 20, 2);
    le(directory, entry.flags, 2);
    le(directory, entry.method, 2);
    le(directory, 0, 4);
    le(directory, crc, 4);
    le(directory, static_cast<std::uint64_t>(entry.stored.size()), 4);
    le(directory, size, 4);
    le(directory, static_cast<std::uint64_t>(entry.name.size()), 2);
    le(directory, 0, 2); // extra
    le(directory, 0, 2); // comment
    le(directory, 0, 2); // disk
    le(directory, 0, 2); // internal attributes
    le(directory, entry.externalAttributes, 4);
    le(directory, offset, 4);
    directory.append(entry.name);
  }
  const std::uint64_t directoryOffset = static_cast<std::uint64_t>(out.size());
  out.append(directory);
  const std::uint64_t total = options.declaredEntries.value_or(entries.size());
  const std::uint64_t onDisk = options.declaredEntriesOnDisk.value_or(total);
  if (options.zip64) {
    const std::uint64_t recordOffset = static_cast<std::uint64_t>(out.size());
    out.append("PK\6\6", 4);
    le(out, 44, 8);
    le(out, 45, 2);
    le(out, 45, 2);
    le(out, options.diskNumber, 4);
    le(out, 0, 4);
    le(out, onDisk, 8);
    le(out, total, 8);
    le(out, static_cast<std::uint64_t>(directory.size()), 8);
    le(out, directoryOffset, 8);
    out.append("PK\6\7", 4);
    le(out, 0, 4);
    le(out, options.zip64RecordOffset.value_or(recordOffset), 8);
    le(out, options.zip64Disks, 4);
  }
  const bool ffff = options.zip64 || options.bareFFFF;
  out.append("PK\5\6", 4);
  le(out, options.zip64 ? 0 : options.diskNumber, 2);
  le(out, 0, 2);
  le(out, ffff ? 0xFFFFu : onDisk, 2);
  le(out, ffff ? 0xFFFFu : total, 2);
  le(out, static_cast<std::uint64_t>(directory.size()), 4);
  le(out, options.zip64 ? 0xFFFFFFFFu : directoryOffset, 4);
  le(out, static_cast<std::uint64_t>(options.comment.size()), 2);
  out.append(options.comment);
  out.append(options.trailing);
  return out;
}

// ---- libzip ----

// Raw deflate data of the bytes, as a ZIP entry holds it.
inline QByteArray deflated(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  zip_source_t* data = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
  const zip_int64_t index = zip_file_add(archive, "x", data, 0);
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  zip_t* reread = zip_open_from_source(buffer, ZIP_RDONLY, &error);
  zip_file_t* entry = zip_fopen_index(reread, 0, ZIP_FL_COMPRESSED);
  zip_stat_t stat;
  zip_stat_index(reread, 0, 0, &stat);
  QByteArray compressed(static_cast<qsizetype>(stat.comp_size), Qt::Uninitialized);
  zip_fread(entry, compressed.data(), stat.comp_size);
  zip_fclose(entry);
  zip_discard(reread);
  zip_error_fini(&error);
  return compressed;
}

// An ordinary archive at `path`, entries deflated at `level` (0 stores them).
inline void writeZip(const QString& path, const Files& files, int level = 6) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open");
  for (const auto& [name, bytes] : files) {
    zip_source_t* data = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level));
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(path.first(path.lastIndexOf(QLatin1Char('/'))));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("writeFile");
}

inline void writeFolder(const QString& folder, const Files& files) {
  for (const auto& [name, bytes] : files) writeFile(folder + QLatin1Char('/') + name, bytes);
}

// ---- exports ----

struct NotionExportShape {
  int pages = 20;
  // Rough size of each page's text in bytes.
  int pageBytes = 2000;
  bool markdown = false;
  // Every this-many pages get an attachment of attachmentBytes; 0 for none.
  int attachmentEvery = 4;
  int attachmentBytes = 4096;
  // Every this-many pages hold a database (HTML: joined to the page).
  int databaseEvery = 10;
  int databaseRows = 12;
  // Pages per folder level: page k lives under the page k / fanOut.
  int fanOut = 8;
  // Bytes of style sheet in each HTML page's head, as exports carry one.
  int styleBytes = 0;
  std::uint64_t seed = 7;
};

// The 32-digit id the generator gives page number `index`.
inline QString generatedPageID(int index) {
  return QStringLiteral("%1").arg(static_cast<qulonglong>(0x5a17000000000000ull + static_cast<qulonglong>(index)), 32,
                                  16, QLatin1Char('0'));
}

inline QString generatedPageTitle(int index) {
  return QStringLiteral("Page %1").arg(index);
}

namespace detail {

struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  QByteArray bytes(int count) {
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) out[i] = static_cast<char>(next() & 0xFFu);
    return out;
  }
};

// The folder that holds page `index`'s file ("" at the top) and the file's
// own name without extension.
inline QString pageStem(int index) {
  return generatedPageTitle(index) + QLatin1Char(' ') + generatedPageID(index);
}

// A block id as exports write them: a UUID, here derived from page and block.
inline QString blockID(int page, int block) {
  return QStringLiteral("%1-%2-4000-8000-%3")
      .arg(static_cast<uint>(page), 8, 16, QLatin1Char('0'))
      .arg(static_cast<uint>(block) & 0xFFFFu, 4, 16, QLatin1Char('0'))
      .arg(static_cast<qulonglong>(page) * 7919u + static_cast<qulonglong>(block), 12, 16, QLatin1Char('0'));
}

inline QString pageFolder(int index, int fanOut) {
  QStringList chain;
  for (int parent = index / fanOut; index > 0 && parent >= 0;) {
    chain.prepend(pageStem(parent));
    if (parent == 0) break;
    parent /= fanOut;
  }
  return chain.join(QLatin1Char('/'));
}

inline QString pagePath(int index, int fanOut, const char* extension) {
  const QString folder = pageFolder(index, fanOut);
  const QString file = pageStem(index) + QLatin1Char('.') + QLatin1StringView(extension);
  return folder.isEmpty() ? file : folder + QLatin1Char('/') + file;
}

// The relative link from page `from` to page `to`.
inline QString relativeLink(int from, int to, int fanOut, const char* extension) {
  const QStringList fromFolders = pageFolder(from, fanOut).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QStringList toPieces = pagePath(to, fanOut, extension).split(QLatin1Char('/'));
  qsizetype common = 0;
  while (common < fromFolders.size() && common < toPieces.size() - 1 && fromFolders[common] == toPieces[common])
    ++common;
  QStringList link;
  for (qsizetype i = common; i < fromFolders.size(); ++i) link.append(QStringLiteral(".."));
  for (qsizetype i = common; i < toPieces.size(); ++i) link.append(toPieces[i]);
  return QString::fromLatin1(QUrl::toPercentEncoding(link.join(QLatin1Char('/')), "/"));
}

} // namespace detail

inline QByteArray databaseCsv(int rows, int columns, std::uint64_t seed) {
  detail::Random random{seed | 1u};
  QByteArray csv = "\xEF\xBB\xBF";
  for (int column = 0; column < columns; ++column)
    csv += (column ? "," : "") + QByteArray("Column ") + QByteArray::number(column);
  csv += "\n";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (column) csv += ",";
      if ((random.next() % 5) == 0)
        csv += "\"Quoted, value " + QByteArray::number(row) + " with \"\"quotes\"\"\nand a line\"";
      else
        csv += "Value " + QByteArray::number(row) + "." + QByteArray::number(column);
    }
    csv += "\n";
  }
  return csv;
}

inline Files generateExport(const NotionExportShape& shape) {
  detail::Random random{shape.seed * 2654435761u + 1};
  Files files;
  const char* extension = shape.markdown ? "md" : "html";
  QString style = QStringLiteral("body{margin:0}");
  for (int rule = 0; style.size() < shape.styleBytes; ++rule)
    style += QStringLiteral(".rule-%1 { color: rgba(55, 53, 47, 0.6); margin: 0 %1px; }\n").arg(rule);
  for (int index = 0; index < shape.pages; ++index) {
    const QString stem = detail::pageStem(index);
    const QString path = detail::pagePath(index, shape.fanOut, extension);
    const QString folder = detail::pageFolder(index, shape.fanOut);
    const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    const bool attached = shape.attachmentEvery > 0 && index % shape.attachmentEvery == 0;
    const QString attachment = stem + QStringLiteral("/Picture %1.png").arg(index);
    QString body;
    int paragraph = 0;
    while (body.size() < shape.pageBytes) {
      const int target = static_cast<int>(random.next() % static_cast<std::uint64_t>(shape.pages));
      const QString link = detail::relativeLink(index, target, shape.fanOut, extension);
      if (shape.markdown) {
        body += QStringLiteral("Paragraph %1 of the page, with **bold words**, a [link to page %2](%3) and "
                               "[a web link](https://example.com/%1).\n\n- [ ] a task\n- [x] a done task\n\n")
                    .arg(paragraph)
                    .arg(target)
                    .arg(link);
      } else {
        // Laid out as exports write blocks: one element per block, each with
        // its own id, lists one item per list.
        const QString block = detail::blockID(index, paragraph);
        body += QStringLiteral("<p id=\"%4\" class=\"\">Paragraph %1 of the page keeps going for a while, as "
                               "writing does, with <strong>bold words</strong> and a <a href=\"%3\">link to page "
                               "%2</a> in the middle of a sentence that ends here.</p>")
                    .arg(paragraph)
                    .arg(target)
                    .arg(link, block);
        if (paragraph % 3 == 0)
          body += QStringLiteral("<h2 id=\"%2\" class=\"\">Section %1</h2>").arg(paragraph).arg(block);
        if (paragraph % 2 == 0)
          body += QStringLiteral("<ul id=\"%2\" class=\"bulleted-list\"><li style=\"list-style-type:disc\">Bullet "
                                 "point %1 with <a href=\"https://example.com/%1\">a web link</a></li></ul>")
                      .arg(paragraph)
                      .arg(block);
        if (paragraph % 4 == 1)
          body += QStringLiteral("<ul id=\"%2\" class=\"to-do-list\"><li><div class=\"checkbox checkbox-on\"></div> "
                                 "<span class=\"to-do-children-checked\">Done item %1</span><div class=\"indented\">"
                                 "</div></li></ul>")
                      .arg(paragraph)
                      .arg(block);
        if (paragraph % 5 == 2)
          body += QStringLiteral("<p id=\"%2\" class=\"\">Due <time datetime=\"2024-03-%1\">@March %1, 2024</time></p>")
                      .arg(paragraph % 28 + 1, 2, 10, QLatin1Char('0'))
                      .arg(block);
      }
      ++paragraph;
    }
    const QString picture = QString::fromLatin1(QUrl::toPercentEncoding(attachment.mid(stem.size() + 1)));
    const QString pictureLink = QString::fromLatin1(QUrl::toPercentEncoding(stem)) + QLatin1Char('/') + picture;
    QByteArray page;
    if (shape.markdown) {
      page = (QStringLiteral("# ") + generatedPageTitle(index) + QStringLiteral("\n\n") + body +
              (attached ? QStringLiteral("![Picture](%1)\n").arg(pictureLink) : QString()))
                 .toUtf8();
    } else {
      page =
          (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + generatedPageTitle(index) +
           QStringLiteral("</title><style>") + style +
           QStringLiteral("</style></head><body><article class=\"page sans\">"
                          "<header><img class=\"page-cover-image\" src=\"cover.png\"><div class=\"page-header-icon\">"
                          "<span class=\"icon\">X</span></div><h1 class=\"page-title\">") +
           generatedPageTitle(index) +
           QStringLiteral("</h1><p class=\"page-description\"></p></header><div class=\"page-body\">") + body +
           (attached ? QStringLiteral("<figure class=\"image\"><a href=\"%1\"><img src=\"%1\"></a></figure>")
                           .arg(pictureLink)
                     : QString()) +
           QStringLiteral("</div></article></body></html>"))
              .toUtf8();
    }
    files.emplace_back(path, page);
    if (attached) {
      QByteArray png("\x89PNG\r\n\x1a\n", 8);
      png += random.bytes(shape.attachmentBytes);
      files.emplace_back(prefix + attachment, png);
    }
    if (shape.databaseEvery > 0 && index % shape.databaseEvery == shape.databaseEvery - 1) {
      const QByteArray csv = databaseCsv(shape.databaseRows, 4, shape.seed + static_cast<std::uint64_t>(index));
      files.emplace_back(prefix + stem + QStringLiteral("_all.csv"), csv);
    }
  }
  return files;
}

} // namespace velmora::testexport

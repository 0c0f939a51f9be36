// libFuzzer entry point for the conversion of exported HTML pages: any bytes,
// read as an HTML page of an export with a few neighbours, must give a
// well-formed page, "not a page" or an import error, without crashing,
// hanging or exhausting memory.
#include "core/import/NotionPages.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2'000'000) return 0;
  static const NotionFileIndex files = [] {
    NotionFileIndex index;
    index.insert(QStringLiteral("Folder/a.png"), {QStringLiteral("Folder/a.png"), QString(64, QLatin1Char('a')), 3});
    return index;
  }();
  static const NotionPagePaths pages{QStringLiteral("Folder/Page.html"), QStringLiteral("Folder/Other.md"),
                                     QStringLiteral("Sibling 0123456789abcdef0123456789abcdef.html")};
  // The first byte picks the file name: an index file answers "not a page" when it has no article.
  const QString path = size > 0 && data[0] % 4 == 0 ? QStringLiteral("index.html") : QStringLiteral("Folder/Page.html");
  const NotionPageContext context{path,
                                  QString(32, QLatin1Char('b')),
                                  QStringLiteral("Page"),
                                  &files,
                                  &pages,
                                  QStringLiteral("11111111-2222-4333-8444-555555555555"),
                                  QTimeZone("UTC")};
  const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto content = NotionImporter::convertHTML(html, context);
  if (!content) {
    fuzzing::require(content.error().kind == NotionImportError::Kind::message);
    return 0;
  }
  if (!*content) return 0;
  fuzzing::require(!(*content)->title.isEmpty());
  ClipboardDocument document{(*content)->blocks, true, {}};
  fuzzing::checkDocument(document);
  // Every chip carries a mention; no placeholder of a recorded date survives.
  for (const Block& block : (*content)->blocks)
    for (const TextMark& mark : block.marks)
      if (mark.dateMention) fuzzing::require(block.text[mark.start] == QChar(0xFFFC) && mark.length == 1);
  return 0;
}

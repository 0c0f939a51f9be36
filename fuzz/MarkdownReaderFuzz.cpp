// libFuzzer entry point for the Markdown reader: any bytes, read as UTF-8
// Markdown the way paste and the Notion import read it (with its callouts,
// when a resolver is given as the import gives one), must give a
// well-formed document without crashing, hanging or exhausting memory.
#include "core/import/NotionMarkdownAsides.h"
#include "core/interchange/MarkdownReader.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Paste never parses more than this; larger inputs only cost fuzzing time.
  if (size > 2'000'000) return 0;
  const QString markdown = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  LinkResolver resolve;
  if (size > 0 && data[0] % 2 == 1)
    resolve = [](const QString& address) -> std::optional<QString> {
      if (address.size() % 3 == 0) return QStringLiteral("https://example.com/") + address;
      return std::nullopt;
    };
  const ClipboardDocument document = readMarkdown(markdown, resolve);
  fuzzing::checkDocument(document);
  if (resolve) fuzzing::checkDocument(NotionImporter::readNotionMarkdown(markdown, resolve));
  if (markdown.isEmpty()) fuzzing::require(document.blocks.empty() && !document.isStructured);
  return 0;
}

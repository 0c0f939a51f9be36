// libFuzzer entry point for the HTML reader: any bytes, read as UTF-8 HTML
// the way paste and the Notion import read it, must give a well-formed
// document (or none) without crashing, hanging or exhausting memory.
#include "core/interchange/HtmlReader.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Paste never parses more than this; larger inputs only cost fuzzing time.
  if (size > 2'000'000) return 0;
  const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // Some runs rewrite addresses, as the Notion import does.
  LinkResolver resolve;
  if (size > 0 && data[0] % 2 == 1)
    resolve = [](const QString& address) -> std::optional<QString> {
      if (address.size() % 3 == 0) return QStringLiteral("https://example.com/") + address;
      return std::nullopt;
    };

  if (const std::optional<ClipboardDocument> document = readHTML(html, resolve)) {
    fuzzing::require(document->isStructured);
    fuzzing::checkDocument(*document);
  }
  if (const std::optional<HtmlInlineText> text = readHTMLInline(html, resolve))
    fuzzing::checkText(text->content.text, text->content.marks);
  return 0;
}

// libFuzzer entry point for the RTF reader: any bytes, read as the rich-text
// flavour of a paste, must give a well-formed document (or none) without
// crashing, hanging or exhausting memory; what the writer makes of that
// document must read again.
#include "core/interchange/RtfReader.h"
#include "core/interchange/RtfWriter.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void checkRichText(const RichTextDocument& document) {
  for (const RichTextParagraph& paragraph : document.paragraphs) {
    if (paragraph.cell)
      fuzzing::require(paragraph.cell->table >= 0 && paragraph.cell->row >= 0 && paragraph.cell->column >= 0);
    if (paragraph.list) fuzzing::require(paragraph.list->level >= 0 && paragraph.list->level <= 8);
    for (const RichTextRun& run : paragraph.runs) {
      fuzzing::require(!run.text.isEmpty());
      if (run.attachment) fuzzing::require(run.text == QString(QChar(0xFFFC)));
      for (const QChar c : run.text) {
        const char16_t u = c.unicode();
        fuzzing::require(u != u'\n' && u != u'\r' && u != 0x2029 && (u >= 0x20 || u == u'\t'));
        if (!run.attachment) fuzzing::require(u != 0xFFFC);
      }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<RichTextDocument> document = readRTF(rtf);
  if (!document) return 0;
  checkRichText(*document);
  const std::optional<RichTextDocument> again = readRTF(writeRTF(*document));
  fuzzing::require(again.has_value());
  checkRichText(*again);
  return 0;
}

#include "core/import/NotionPageText.h"

#include <QStringDecoder>

namespace velmora::NotionImporter {

namespace {

std::optional<QString> decoded(const QByteArray& bytes, QStringConverter::Encoding encoding) {
  // Stateless: a sequence cut off at the end is an error, not a state kept for more input.
  QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

} // namespace

std::optional<QString> pageText(const QByteArray& bytes) {
  std::optional<QString> text = decoded(bytes, QStringConverter::Utf8);
  if (!text && bytes.size() % 2 == 0 && bytes.size() >= 2) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xFF && second == 0xFE) text = decoded(bytes, QStringConverter::Utf16LE);
    if (first == 0xFE && second == 0xFF) text = decoded(bytes, QStringConverter::Utf16BE);
  }
  if (text && text->startsWith(QChar(0xFEFF))) text->remove(0, 1);
  return text;
}

} // namespace velmora::NotionImporter

/*
 * Maps RTF character set numbers to code pages and decodes bytes written in a page. The lookup
 * gives 0 for a character set it does not list, and decoding treats 0 as Windows-1252, so a caller
 * must put in the document's page first.
 */
#include "core/interchange/RtfCodePages.h"

#include <QStringDecoder>

namespace velmora::RtfCodePages {

namespace {

// Windows-1252 from 0x80 to 0x9F; the rest is Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

QString decodeWindows1252(QByteArrayView bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char byte : bytes) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and miss the table.
    // 0x80 takes entry 0, U+20AC; 0xE9 stays as it is.
    const auto unit = static_cast<unsigned char>(byte);
    *out++ = QChar(unit >= 0x80 && unit < 0xA0 ? kWindows1252High[unit - 0x80] : char16_t(unit));
  }
  return text;
}

QByteArray converterName(int codePage) {
  switch (codePage) {
  case 437: return "IBM437";
  case 850: return "IBM850";
  case 932: return "Shift_JIS";
  case 936: return "GBK";
  case 949: return "windows-949";
  case 950: return "Big5";
  case 10000: return "macintosh";
  default: return "windows-" + QByteArray::number(codePage);
  }
}

} // namespace

int ofCharset(int charset) {
  switch (charset) {
  case 77: return 10000;
  case 128: return 932;
  case 129: return 949;
  case 134: return 936;
  case 136: return 950;
  case 161: return 1253;
  case 162: return 1254;
  case 163: return 1258;
  case 177: return 1255;
  case 178: return 1256;
  case 186: return 1257;
  case 204: return 1251;
  case 222: return 874;
  case 238: return 1250;
  default: return 0;
  }
}

QString decode(QByteArrayView bytes, int codePage) {
  if (bytes.isEmpty()) return {};
  if (codePage == kWindowsLatin || codePage <= 0) return decodeWindows1252(bytes);
  if (codePage == 65001) return QString::fromUtf8(bytes);
  // Stateless decoding carries nothing over between calls, so a multi-byte character must arrive
  // whole in one call.
  QStringDecoder decoder(converterName(codePage).constData(), QStringConverter::Flag::Stateless);
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  QString text = decoder.decode(bytes);
  return text;
}

} // namespace velmora::RtfCodePages

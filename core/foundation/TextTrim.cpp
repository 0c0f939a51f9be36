#include "core/foundation/TextTrim.h"

namespace velmora {

bool isWhitespaceOrNewline(char32_t c) {
  // The White_Space set is small and stable, so it is spelled out rather than
  // asked of a property table.
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
  case 0x0085:
  case 0x00A0:
  case 0x1680:
  case 0x2028:
  case 0x2029:
  case 0x202F:
  case 0x205F:
  case 0x3000: return true;
  default: return c >= 0x2000 && c <= 0x200A;
  }
}

namespace {

// Every white space character is in the BMP, so a UTF-16 unit can be tested on
// its own: surrogates are never white space.
bool unitIsWhitespace(QChar unit) {
  return isWhitespaceOrNewline(unit.unicode());
}

} // namespace

QString trimmedWhitespace(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && unitIsWhitespace(text[begin])) ++begin;
  while (end > begin && unitIsWhitespace(text[end - 1])) --end;
  return text.sliced(begin, end - begin).toString();
}

bool isBlank(QStringView text) {
  for (QChar unit : text) {
    if (!unitIsWhitespace(unit)) return false;
  }
  return true;
}

} // namespace velmora

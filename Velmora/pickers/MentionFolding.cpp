#include "Velmora/pickers/MentionFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

bool widthForm(char16_t unit) {
  return unit == 0x3000 || (unit >= 0xFF00 && unit <= 0xFFEF);
}

char16_t narrowed(char16_t unit) {
  const int type = u_getIntPropertyValue(unit, UCHAR_DECOMPOSITION_TYPE);
  if (type != U_DT_WIDE && type != U_DT_NARROW) return unit;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString decomposition;
  if (U_FAILURE(status) || !nfkd->getRawDecomposition(unit, decomposition) || decomposition.length() != 1) return unit;
  return decomposition.charAt(0);
}

} // namespace

QString withoutWidths(QStringView text) {
  qsizetype first = 0;
  while (first < text.size() && !widthForm(text[first].unicode())) ++first;
  if (first == text.size()) return text.toString();
  QString result = text.toString();
  for (qsizetype i = first; i < result.size(); ++i)
    if (widthForm(result[i].unicode())) result[i] = QChar(narrowed(result[i].unicode()));
  return result;
}

QString foldedForMention(QStringView text) {
  return foldedForSearch(withoutWidths(text));
}

FoldedText foldForMention(QStringView text) {
  return foldForSearch(withoutWidths(text));
}

} // namespace velmora

#include "core/foundation/TitleKey.h"

#include "core/foundation/TextTrim.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

// The white-space runs collapsed; `ascii` tells whether every unit is ASCII.
QString collapsedWhitespace(QStringView text, bool& ascii) {
  QString out;
  out.reserve(text.size());
  ascii = true;
  bool pendingSpace = false;
  for (const QChar unit : text) {
    // Every white-space character is in the BMP: a surrogate never is one.
    if (isWhitespaceOrNewline(unit.unicode())) {
      pendingSpace = !out.isEmpty();
      continue;
    }
    if (pendingSpace) out.append(QLatin1Char(' '));
    pendingSpace = false;
    if (unit.unicode() >= 0x80) ascii = false;
    out.append(unit);
  }
  return out;
}

bool isWidthVariant(UChar32 c) {
  const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
  return type == U_DT_WIDE || type == U_DT_NARROW;
}

} // namespace

QString titleKey(QStringView title) {
  bool ascii = true;
  QString collapsed = collapsedWhitespace(title, ascii);
  if (ascii) {
    for (QChar& unit : collapsed)
      if (unit >= QLatin1Char('A') && unit <= QLatin1Char('Z')) unit = QChar(unit.unicode() + 32);
    return collapsed;
  }

  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return collapsed;

  // Width first: only the wide and narrow compatibility forms are replaced,
  // so ligatures, superscripts and the like keep their identity.
  const icu::UnicodeString source(reinterpret_cast<const char16_t*>(collapsed.utf16()), int32_t(collapsed.size()));
  icu::UnicodeString widthFolded;
  for (int32_t i = 0; i < source.length();) {
    const UChar32 c = source.char32At(i);
    i += U16_LENGTH(c);
    icu::UnicodeString decomposition;
    if (isWidthVariant(c) && nfkd->getDecomposition(c, decomposition))
      widthFolded.append(decomposition);
    else
      widthFolded.append(c);
  }
  // Canonical caseless form: decompose, fold, compose.
  icu::UnicodeString key = nfd->normalize(widthFolded, status);
  key.foldCase(U_FOLD_CASE_DEFAULT);
  key = nfc->normalize(key, status);
  if (U_FAILURE(status)) return collapsed;
  return QString(reinterpret_cast<const QChar*>(key.getBuffer()), key.length());
}

} // namespace velmora

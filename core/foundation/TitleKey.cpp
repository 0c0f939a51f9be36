#include "core/foundation/TitleKey.h"

#include "core/foundation/TextOrder.h"
#include "core/foundation/TextTrim.h"

#include <optional>

#include <unicode/normalizer2.h>
#include <unicode/ustring.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

// The white-space runs collapsed; `ascii` tells whether every unit is ASCII,
// `belowComposing` whether every unit is below U+0300.
QString collapsedWhitespace(QStringView text, bool& ascii, bool& belowComposing) {
  QString out;
  out.reserve(text.size());
  ascii = true;
  belowComposing = true;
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
    if (unit.unicode() >= kFirstComposingUnit) belowComposing = false;
    out.append(unit);
  }
  return out;
}

bool isWidthVariant(UChar32 c) {
  const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
  return type == U_DT_WIDE || type == U_DT_NARROW;
}

// Full case folding unit by unit, for text below U+0300; none when a
// character folds to something that normalisation could still change.
std::optional<QString> foldedBelowComposing(const QString& text) {
  QString key;
  key.reserve(text.size());
  for (const QChar unit : text) {
    const char16_t c = unit.unicode();
    if (c < 0x80) {
      key.append(c >= u'A' && c <= u'Z' ? QChar(c + 32) : unit);
      continue;
    }
    UChar folded[4];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(folded, 4, &c, 1, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::nullopt;
    for (int32_t i = 0; i < length; ++i) {
      if (folded[i] >= kFirstComposingUnit) return std::nullopt;
      key.append(QChar(folded[i]));
    }
  }
  return key;
}

} // namespace

QString titleKey(QStringView title) {
  bool ascii = true;
  bool belowComposing = true;
  QString collapsed = collapsedWhitespace(title, ascii, belowComposing);
  if (ascii) {
    for (QChar& unit : collapsed)
      if (unit >= QLatin1Char('A') && unit <= QLatin1Char('Z')) unit = QChar(unit.unicode() + 32);
    return collapsed;
  }
  // Latin text with accents (most titles that are not ASCII) skips the
  // normalisation passes, which could change nothing there.
  if (belowComposing)
    if (std::optional<QString> folded = foldedBelowComposing(collapsed)) return *std::move(folded);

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

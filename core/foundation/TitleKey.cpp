#include "core/foundation/TitleKey.h"

#include "core/foundation/TextOrder.h"
#include "core/foundation/TextTrim.h"

#include <optional>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

namespace velmora {

namespace {

// `text` with its white-space runs collapsed, written over `out`; `ascii`
// tells whether every unit is ASCII, `belowComposing` whether every unit is
// below U+0300.
void collapseWhitespace(QStringView text, QString& out, bool& ascii, bool& belowComposing) {
  out.resize(0);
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

void titleKeyInto(QStringView title, QString& key) {
  bool ascii = true;
  bool belowComposing = true;
  collapseWhitespace(title, key, ascii, belowComposing);
  if (ascii) {
    for (QChar& unit : key)
      if (unit >= QLatin1Char('A') && unit <= QLatin1Char('Z')) unit = QChar(unit.unicode() + 32);
    return;
  }
  const QString collapsed = key;
  // Latin text with accents (most titles that are not ASCII) skips the
  // normalisation passes, which could change nothing there.
  if (belowComposing)
    if (std::optional<QString> folded = foldedBelowComposing(collapsed)) {
      key = *std::move(folded);
      return;
    }

  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return;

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
  icu::UnicodeString folded = nfd->normalize(widthFolded, status);
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  folded = nfc->normalize(folded, status);
  if (U_FAILURE(status)) return;
  key = QString(reinterpret_cast<const QChar*>(folded.getBuffer()), folded.length());
}

QString titleKey(QStringView title) {
  QString key;
  titleKeyInto(title, key);
  return key;
}

} // namespace velmora

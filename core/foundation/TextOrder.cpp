/*
 * Compares strings by the code points of their NFC forms. Text wholly below kFirstComposingUnit is
 * its own NFC form, so when both sides pass that scan their units are compared directly; otherwise
 * ICU normalises whichever side needs it. If ICU offers no NFC instance, the raw text is compared.
 */
#include "core/foundation/TextOrder.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>

namespace velmora {

namespace {

bool alreadyNfcByRange(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < kFirstComposingUnit; });
}

// UTF-16 units compared so that the result is code point order: surrogates
// (code points above U+FFFF) move above U+E000..U+FFFF.
char16_t codePointRank(char16_t unit) {
  // U+E000..U+FFFF drops to 0xD800..0xF7FF and surrogates rise to 0xF800..0xFFFF: U+FF21 ranks
  // 0xF721, below the lead surrogate 0xD83D at 0xF83D.
  return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

int compareCodePoints(const char16_t* a, qsizetype aSize, const char16_t* b, qsizetype bSize) {
  const qsizetype common = std::min(aSize, bSize);
  const auto [pa, pb] = std::mismatch(a, a + common, b);
  if (pa != a + common) {
    char16_t x = *pa;
    char16_t y = *pb;
    // Ranks hold only from 0xD800 up; with one unit below that, plain unit order is already right.
    if (x >= 0xD800 && y >= 0xD800) {
      x = codePointRank(x);
      y = codePointRank(y);
    }
    return x < y ? -1 : 1;
  }
  return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

int compareCodePoints(QStringView a, QStringView b) {
  return compareCodePoints(a.utf16(), a.size(), b.utf16(), b.size());
}

icu::UnicodeString alias(QStringView text) {
  // Borrows the units without copying, so text must outlive the result; false means no terminating
  // NUL is promised.
  return icu::UnicodeString(false, text.utf16(), int32_t(std::min<qsizetype>(text.size(), INT32_MAX)));
}

// The NFC form of text; an alias of the input when it is already normalised.
icu::UnicodeString nfcForm(const icu::Normalizer2& nfc, QStringView text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString source = alias(text);
  if (nfc.isNormalized(source, status) && U_SUCCESS(status)) return source;
  // ICU calls do nothing when handed a failed status, so a failure above must be cleared first.
  status = U_ZERO_ERROR;
  icu::UnicodeString normalized = nfc.normalize(source, status);
  return U_SUCCESS(status) ? normalized : source;
}

int compareNormalized(QStringView a, QStringView b) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return compareCodePoints(a, b);
  const icu::UnicodeString na = nfcForm(*nfc, a);
  const icu::UnicodeString nb = nfcForm(*nfc, b);
  return compareCodePoints(na.getBuffer(), na.length(), nb.getBuffer(), nb.length());
}

} // namespace

int compareText(QStringView a, QStringView b) {
  if (alreadyNfcByRange(a) && alreadyNfcByRange(b)) return compareCodePoints(a, b);
  return compareNormalized(a, b);
}

bool textLess(QStringView a, QStringView b) {
  return compareText(a, b) < 0;
}

bool sortsByCodeUnits(QStringView text) {
  return alreadyNfcByRange(text);
}

bool textEqual(QStringView a, QStringView b) {
  if (a == b) return true;
  // Both are already NFC and their units differ, so normalising could not make them equal.
  if (alreadyNfcByRange(a) && alreadyNfcByRange(b)) return false;
  return compareNormalized(a, b) == 0;
}

} // namespace velmora

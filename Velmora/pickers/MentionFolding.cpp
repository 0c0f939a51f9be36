/*
 * Replaces full-width and half-width characters with their usual forms and then applies the search
 * folding. withoutWidths does the first step, and both the QString and the FoldedText results are
 * built on it. appendFoldedForMention produces UTF-8 for bulk use by splitting the text into runs:
 * ASCII is lower-cased directly, surrogates go through the ordinary fold, and other units are
 * looked up in a table shared by the whole process.
 */
#include "Velmora/pickers/MentionFolding.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

bool widthForm(char16_t unit) {
  return unit == 0x3000 || (unit >= 0xFF00 && unit <= 0xFFEF);
}

// Uses the one-step decomposition ICU records for a wide or narrow form: U+FF30 gives P, whose
// case is left to the later fold. The unit is kept when ICU fails or the decomposition is not
// exactly one unit, so the text never changes length.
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

namespace {

// The fold of each unit outside ASCII and the surrogates, in UTF-8, made a
// page of 256 units at a time as texts first need it, then only read (from
// any thread).
class UnitFolds {
public:
  // The high byte picks the page and the low byte the entry: U+30AB is entry 0xAB of page 0x30. A
  // thread that meets a page still being made waits in call_once. The view points into the page's
  // pool, which no longer changes once made.
  std::string_view of(char16_t unit) {
    Page& page = pages_[unit >> 8];
    std::call_once(page.made, [&] { make(page, char16_t(unit & 0xFF00)); });
    const std::uint32_t entry = page.entries[unit & 0xFF];
    return std::string_view(page.pool).substr(entry >> 8, entry & 0xFF);
  }

private:
  struct Page {
    std::once_flag made;
    std::array<std::uint32_t, 256> entries{};
    std::string pool;
  };

  static void make(Page& page, char16_t first) {
    for (std::uint32_t low = 0; low < 256; ++low) {
      const char16_t unit = char16_t(first + low);
      // Skipped units keep entry 0, which reads as an empty fold, so callers must handle ASCII and
      // surrogates themselves.
      if (unit < 0x80 || QChar::isSurrogate(unit)) continue;
      const QByteArray folded = foldedForMention(QStringView(&unit, 1)).toUtf8();
      // The offset takes the upper 24 bits and the byte count the low 8: 3 bytes at offset 10 give
      // 10 * 256 + 3 = 2563. One unit's fold must therefore stay under 256 bytes.
      page.entries[low] = (std::uint32_t(page.pool.size()) << 8) | std::uint32_t(folded.size());
      page.pool.append(folded.constData(), std::size_t(folded.size()));
    }
  }

  std::array<Page, 256> pages_;
};

UnitFolds& unitFolds() {
  static UnitFolds folds;
  return folds;
}

} // namespace

void appendFoldedForMention(QStringView text, FoldedBytes& out) {
  // Both steps map a unit (or a surrogate pair) at a time and leave ASCII
  // lower-cased, so a text folds unit by unit, its surrogates run by run.
  const char16_t* const units = text.utf16();
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size;) {
    qsizetype end = i;
    while (end < size && units[end] < 0x80) ++end;
    if (end > i) {
      const std::size_t at = out.size();
      // The new bytes are left unwritten here, so the loop below has to fill each of them.
      out.resize(at + std::size_t(end - i));
      char* const to = out.data() + at;
      for (qsizetype k = i; k < end; ++k) {
        const char16_t unit = units[k];
        to[k - i] = char(unit + ((unit >= u'A' && unit <= u'Z') ? 32 : 0));
      }
      i = end;
    }
    for (; end < size && units[end] >= 0x80 && !QChar::isSurrogate(units[end]); ++end) {
      const std::string_view folded = unitFolds().of(units[end]);
      out.insert(out.end(), folded.begin(), folded.end());
    }
    i = end;
    while (end < size && QChar::isSurrogate(units[end])) ++end;
    if (end > i) {
      // The run is folded as a whole so that no surrogate pair is split.
      const QByteArray folded = foldedForMention(text.sliced(i, end - i)).toUtf8();
      out.insert(out.end(), folded.cbegin(), folded.cend());
      i = end;
    }
  }
}

FoldedText foldForMention(QStringView text) {
  return foldForSearch(withoutWidths(text));
}

} // namespace velmora

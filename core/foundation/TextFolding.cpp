#include "core/foundation/TextFolding.h"

#include "core/foundation/TextTrim.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace velmora {

namespace {

// The fold of one code point: its canonical decomposition without non-spacing
// marks, each remaining code point case folded. A case fold may yield a code
// point that decomposes or folds again, so the result is folded in turn (a
// couple of levels is all Unicode needs).
void appendFolded(UChar32 c, icu::UnicodeString& out, const icu::Normalizer2* nfd, int depth);

void appendCaseFolded(UChar32 c, icu::UnicodeString& out, const icu::Normalizer2* nfd, int depth) {
  if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_CASEFOLDED)) {
    out.append(c);
    return;
  }
  icu::UnicodeString folded(c);
  folded.foldCase(U_FOLD_CASE_DEFAULT);
  if (depth >= 3) {
    out.append(folded);
    return;
  }
  for (int32_t i = 0; i < folded.length();) {
    const UChar32 cp = folded.char32At(i);
    i += U16_LENGTH(cp);
    appendFolded(cp, out, nfd, depth + 1);
  }
}

void appendFolded(UChar32 c, icu::UnicodeString& out, const icu::Normalizer2* nfd, int depth) {
  icu::UnicodeString decomposition; // already the full NFD of c
  if (nfd && nfd->getDecomposition(c, decomposition)) {
    for (int32_t i = 0; i < decomposition.length();) {
      const UChar32 cp = decomposition.char32At(i);
      i += U16_LENGTH(cp);
      if (u_charType(cp) != U_NON_SPACING_MARK) appendCaseFolded(cp, out, nfd, depth);
    }
    return;
  }
  if (u_charType(c) != U_NON_SPACING_MARK) appendCaseFolded(c, out, nfd, depth);
}

icu::UnicodeString foldCodePoint(UChar32 c, const icu::Normalizer2* nfd) {
  icu::UnicodeString folded;
  appendFolded(c, folded, nfd, 0);
  return folded;
}

const icu::Normalizer2* nfdInstance() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  return U_SUCCESS(status) ? nfd : nullptr;
}

// The fold of every BMP code point, computed once (a few ms) and never changed.
// An entry of 0 means "folds to itself"; otherwise it holds the length and the
// offset of the fold in the pool.
class BmpFoldTable {
public:
  BmpFoldTable() : entries_(0x10000, 0) {
    const icu::Normalizer2* nfd = nfdInstance();
    for (UChar32 c = 0x80; c < 0x10000; ++c) {
      if (U16_IS_SURROGATE(c)) continue;
      const icu::UnicodeString folded = foldCodePoint(c, nfd);
      if (folded.length() == 1 && folded.charAt(0) == c) continue;
      entries_[c] = kChanged | (std::uint32_t(folded.length()) << kLengthShift) | std::uint32_t(pool_.size());
      pool_.append(reinterpret_cast<const char16_t*>(folded.getBuffer()), size_t(folded.length()));
    }
  }

  // False when unit folds to itself; otherwise the fold in [begin, begin + length).
  bool lookUp(char16_t unit, const char16_t*& begin, qsizetype& length) const {
    const std::uint32_t entry = entries_[unit];
    if (entry == 0) return false;
    begin = pool_.data() + (entry & kOffsetMask);
    length = qsizetype((entry & ~kChanged) >> kLengthShift);
    return true;
  }

private:
  static constexpr std::uint32_t kChanged = 0x8000'0000u;
  static constexpr int kLengthShift = 24;
  static constexpr std::uint32_t kOffsetMask = (1u << kLengthShift) - 1;

  std::vector<std::uint32_t> entries_;
  std::u16string pool_;
};

const BmpFoldTable& bmpFoldTable() {
  static const BmpFoldTable table;
  return table;
}

// The offsets from, from + 1, ...: appends a run of offsets to a vector in one
// insert, without zero-filling the vector first.
struct CountingIterator {
  using iterator_category = std::random_access_iterator_tag;
  using value_type = qsizetype;
  using difference_type = qsizetype;
  using pointer = const qsizetype*;
  using reference = qsizetype;

  qsizetype value = 0;

  qsizetype operator*() const { return value; }
  qsizetype operator[](qsizetype n) const { return value + n; }
  CountingIterator& operator++() {
    ++value;
    return *this;
  }
  CountingIterator operator++(int) { return {value++}; }
  CountingIterator& operator--() {
    --value;
    return *this;
  }
  CountingIterator operator--(int) { return {value--}; }
  CountingIterator& operator+=(qsizetype n) {
    value += n;
    return *this;
  }
  CountingIterator& operator-=(qsizetype n) {
    value -= n;
    return *this;
  }
  friend CountingIterator operator+(CountingIterator it, qsizetype n) { return {it.value + n}; }
  friend CountingIterator operator+(qsizetype n, CountingIterator it) { return {it.value + n}; }
  friend CountingIterator operator-(CountingIterator it, qsizetype n) { return {it.value - n}; }
  friend qsizetype operator-(CountingIterator a, CountingIterator b) { return a.value - b.value; }
  friend bool operator==(CountingIterator, CountingIterator) = default;
  friend auto operator<=>(CountingIterator, CountingIterator) = default;
};

// Writes folded units and, when WithMap, their original ranges. The maps are
// only ever appended to: a megabyte of text means megabytes of map, and filling
// them once (no zero fill first) is most of the cost of folding.
template <bool WithMap>
class FoldWriter {
public:
  explicit FoldWriter(qsizetype expected) {
    // Folding rarely makes text longer, so the original size usually holds.
    reserveUnits(expected);
    if constexpr (WithMap) {
      out_.start.reserve(size_t(expected));
      out_.end.reserve(size_t(expected));
    }
  }

  // One original character [from, to) that folds to units [fold, fold + length).
  void put(const char16_t* fold, qsizetype length, qsizetype from, qsizetype to) {
    reserveUnits(size_ + length);
    lastCharacter_ = size_;
    std::copy_n(fold, length, units_ + size_);
    size_ += length;
    if constexpr (WithMap) {
      out_.start.insert(out_.start.end(), size_t(length), from);
      out_.end.insert(out_.end.end(), size_t(length), to);
    }
  }

  // Original units [from, to), all ASCII: one unit per character, A-Z lowered.
  void putAscii(const char16_t* source, qsizetype from, qsizetype to) {
    const qsizetype count = to - from;
    reserveUnits(size_ + count);
    char16_t* const units = units_ + size_;
    for (qsizetype k = 0; k < count; ++k) {
      const char16_t unit = source[from + k];
      units[k] = char16_t(unit + ((unit >= u'A' && unit <= u'Z') ? 32 : 0));
    }
    size_ += count;
    lastCharacter_ = size_ - 1;
    if constexpr (WithMap) {
      out_.start.insert(out_.start.end(), CountingIterator{from}, CountingIterator{to});
      out_.end.insert(out_.end.end(), CountingIterator{from + 1}, CountingIterator{to + 1});
    }
  }

  // A code point that folds to nothing widens the character before it.
  void absorb(qsizetype to) {
    if constexpr (WithMap) {
      if (lastCharacter_ >= 0) std::fill(out_.end.begin() + lastCharacter_, out_.end.end(), to);
    } else {
      (void)to;
    }
  }

  FoldedText finish() {
    out_.text.resize(size_);
    return std::move(out_);
  }

private:
  // QString::resize leaves new units uninitialised; they are written before use.
  void reserveUnits(qsizetype needed) {
    if (needed <= capacity_ && units_) return;
    capacity_ = std::max({needed, capacity_ * 2, qsizetype(16)});
    out_.text.resize(capacity_);
    units_ = reinterpret_cast<char16_t*>(out_.text.data());
  }

  FoldedText out_;
  char16_t* units_ = nullptr;
  qsizetype size_ = 0;
  qsizetype capacity_ = 0;
  qsizetype lastCharacter_ = -1;
};

template <bool WithMap>
FoldedText fold(QStringView original) {
  const char16_t* source = original.utf16();
  const qsizetype size = original.size();
  FoldWriter<WithMap> writer(size);
  const BmpFoldTable* table = nullptr;
  for (qsizetype i = 0; i < size;) {
    const char16_t unit = source[i];
    if (unit < 0x80) {
      qsizetype runEnd = i + 1;
      while (runEnd < size && source[runEnd] < 0x80) ++runEnd;
      writer.putAscii(source, i, runEnd);
      i = runEnd;
      continue;
    }
    if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(source[i + 1])) {
      const UChar32 c = UChar32(QChar::surrogateToUcs4(unit, source[i + 1]));
      const icu::UnicodeString folded = foldCodePoint(c, nfdInstance());
      if (folded.isEmpty())
        writer.absorb(i + 2);
      else
        writer.put(reinterpret_cast<const char16_t*>(folded.getBuffer()), folded.length(), i, i + 2);
      i += 2;
      continue;
    }
    if (!table) table = &bmpFoldTable();
    const char16_t* begin = nullptr;
    qsizetype length = 0;
    // Lone surrogates fold to themselves.
    if (!table->lookUp(unit, begin, length)) {
      begin = source + i;
      length = 1;
    }
    if (length == 0)
      writer.absorb(i + 1);
    else
      writer.put(begin, length, i, i + 1);
    ++i;
  }
  return writer.finish();
}

} // namespace

FoldedText foldForSearch(QStringView original) {
  return fold<true>(original);
}

QString foldedForSearch(QStringView text) {
  return fold<false>(text).text;
}

std::vector<std::pair<qsizetype, qsizetype>> findAll(const FoldedText& haystack, QStringView needle) {
  std::vector<std::pair<qsizetype, qsizetype>> matches;
  if (isBlank(needle)) return matches;
  const QString key = foldedForSearch(needle);
  const QStringView text = haystack.text;
  if (key.isEmpty() || qsizetype(haystack.start.size()) != text.size() || qsizetype(haystack.end.size()) != text.size())
    return matches;
  qsizetype from = 0;
  qsizetype previousEnd = 0;
  while (true) {
    const qsizetype at = text.indexOf(key, from);
    if (at < 0) break;
    const qsizetype start = haystack.start[size_t(at)];
    // The tail of a character the previous match already covers (the second
    // "s" of "ß"): matches do not overlap in the original.
    if (start < previousEnd) {
      from = at + 1;
      continue;
    }
    const qsizetype end = haystack.end[size_t(at + key.size() - 1)];
    matches.emplace_back(start, end - start);
    previousEnd = end;
    from = at + key.size();
  }
  return matches;
}

} // namespace velmora

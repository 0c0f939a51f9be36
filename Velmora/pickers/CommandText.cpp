/*
 * Turns a name into the folded, compact form in which names are compared. The constructor passes
 * once over the folded text and fills the compact string, the character bounds, the number flags
 * and the words together, so they stay in step; the other methods only read them. bounds_ begins
 * with 0 and gains one end per character, so it is one longer than the number of characters.
 */
#include "Velmora/pickers/CommandText.h"

#include "core/foundation/Graphemes.h"
#include "core/foundation/TextFolding.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace velmora {

namespace {

// The cluster must not be empty. A lone surrogate is returned as it stands.
char32_t firstCodePoint(QStringView cluster) {
  const char16_t high = cluster[0].unicode();
  if (QChar::isHighSurrogate(high) && cluster.size() > 1 && QChar::isLowSurrogate(cluster[1].unicode()))
    return QChar::surrogateToUcs4(high, cluster[1].unicode());
  return high;
}

bool letterCharacter(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool numberCharacter(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Below U+0300 every UTF-16 unit is a character of its own (no combining
// marks, no surrogates; CR LF only separates words anyway), so the common
// ASCII and Latin-1 names skip the break iterator.
bool simpleUnits(QStringView text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x300) return false;
  return true;
}

} // namespace

CommandText::CommandText(QStringView text) {
  const QString folded = foldedForSearch(text);
  compact_.reserve(folded.size());
  bool inWord = false;
  const auto take = [&](qsizetype start, qsizetype length) {
    const QStringView cluster = QStringView(folded).mid(start, length);
    const char32_t c = firstCodePoint(cluster);
    const bool number = numberCharacter(c);
    if (!number && !letterCharacter(c)) {
      // A separator is not stored; it only makes the next letter or number open a new word.
      // "Add-row 2" becomes "addrow2" with words at 0, 3 and 6, of lengths 3, 3 and 1.
      inWord = false;
      return;
    }
    // Read before bounds_ grows, so this is the new character's own index.
    const qsizetype index = size();
    if (!inWord) words_.push_back(Word{index, 0});
    inWord = true;
    ++words_.back().length;
    compact_.append(cluster);
    bounds_.push_back(compact_.size());
    numbers_.push_back(number);
  };
  if (simpleUnits(folded)) {
    for (qsizetype i = 0; i < folded.size(); ++i) take(i, 1);
  } else {
    forEachGrapheme(folded, [&](qsizetype start, qsizetype length) {
      take(start, length);
      return true;
    });
  }
}

QStringList CommandText::wordTexts() const {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(words_.size()));
  for (const Word& word : words_)
    texts.append(compact_.mid(offset(word.start), offset(word.start + word.length) - offset(word.start)));
  return texts;
}

std::optional<qsizetype> CommandText::characterStartingAt(qsizetype unit) const {
  const auto found = std::ranges::lower_bound(bounds_, unit);
  // The last bound is the end of the text, where no character starts: in "addrow2", 6 gives the
  // "2" and 7 gives nothing.
  if (found == bounds_.end() || *found != unit || found + 1 == bounds_.end()) return std::nullopt;
  return static_cast<qsizetype>(found - bounds_.begin());
}

bool CommandText::matchesAt(qsizetype at, const CommandText& other, qsizetype from, qsizetype count) const {
  // A negative count means the rest of `other` from `from` on. Only the range in this text is
  // checked next; `from` and `count` must lie within `other`.
  if (count < 0) count = other.size() - from;
  if (at < 0 || at + count > size()) return false;
  const qsizetype otherStart = other.offset(from);
  const qsizetype otherLength = other.offset(from + count) - otherStart;
  const qsizetype start = offset(at);
  // Equal UTF-16 units ending on one of our boundaries are equal characters.
  return offset(at + count) - start == otherLength &&
         QStringView(compact_).mid(start, otherLength) == QStringView(other.compact_).mid(otherStart, otherLength);
}

} // namespace velmora

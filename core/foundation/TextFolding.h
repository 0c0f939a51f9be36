#pragma once
// Case- and diacritic-insensitive find, with a map back to the original text.
//
// Folding works per original code point: canonical decomposition (NFD), then
// every non-spacing mark (General Category Mn) is dropped, then full Unicode
// case folding (default, not Turkic) is applied; nothing is recomposed. So
// "É" -> "e", "ß" -> "ss", "ﬁ" -> "fi", "İ" -> "i", while "ı" (dotless i) stays
// "ı" and never matches "i". Letters that have no decomposition keep their
// identity ("ø", "ł", "đ", "æ" only match themselves). Hangul syllables
// decompose into their jamo, so syllables and jamo spellings match each other.
//
// A code point that folds to nothing (a combining mark, a variation selector)
// belongs to the character before it: its range is added to that character's.
// Folded units of one original character all map to that character's whole
// range, so a match maps back to whole characters — never half a surrogate
// pair, never a base letter without the non-spacing marks that follow it.
// (Spacing marks and emoji joiners are characters of their own here; cut at
// grapheme boundaries where a whole cluster matters.)
// Offsets count UTF-16 units.

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace velmora {

struct FoldedText {
  QString text; // folded UTF-16
  // For each folded unit i: the original range [start[i], end[i]) of the
  // character it came from (trailing marks that fold to nothing included).
  std::vector<qsizetype> start;
  std::vector<qsizetype> end;

  friend bool operator==(const FoldedText&, const FoldedText&) = default;
};

FoldedText foldForSearch(QStringView original);

// The folded text alone, without the position map; equals foldForSearch(text).text.
QString foldedForSearch(QStringView text);

// Non-overlapping matches of needle, folded the same way, left to right, as
// original (start, length) ranges that cover whole original characters. An
// empty or blank needle, or one that folds to nothing, finds nothing.
std::vector<std::pair<qsizetype, qsizetype>> findAll(const FoldedText& haystack, QStringView needle);

} // namespace velmora

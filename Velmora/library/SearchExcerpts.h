#pragma once
// The excerpt lines of one query over many texts, as
// ThoughtMentionIndex::excerpt makes them, for a search that shows one per
// hit. The query's folded needles are made once; a text of common letters
// (every unit below U+0300, no carriage return: one unit is one character,
// and each folds on its own) is cut in one pass over its folded form, which
// the caller may already hold. Any other text takes the general excerpt.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace velmora {

class SearchExcerpts {
public:
  explicit SearchExcerpts(QStringView query);

  // Whether a text is cut in one pass: only common letters.
  static bool common(QStringView text);

  // Equals ThoughtMentionIndex::excerpt(text, query).
  QString of(QStringView text) const;
  // The same for a common text, with `folded` equal to foldedForMention(text).
  QString ofCommon(QStringView text, QStringView folded) const;

private:
  int foldedLength(char16_t unit) const;

  QString query_;
  // The folded trimmed query, then each of its words folded; empty ones left out.
  std::vector<QString> needles_;
  // How many folded units each unit from U+0080 to U+02FF gives; -1 until asked.
  mutable std::array<std::int8_t, 0x300 - 0x80> lengths_;
};

} // namespace velmora

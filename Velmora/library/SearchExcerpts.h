#pragma once
// The excerpt lines of one query over many texts, as
// ThoughtMentionIndex::excerpt makes them, for a search that shows one per
// hit. The query's folded needles are made once; a text of common letters
// (every unit below U+0300, no carriage return: one unit is one character,
// and each folds on its own) is cut in one pass over its folded form, kept
// as UTF-8 (as the caller may already hold it), where finding is a byte
// search. Any other text takes the general excerpt.

#include "core/model/Block.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class SearchExcerpts {
public:
  explicit SearchExcerpts(QStringView query);

  // Whether a text is cut in one pass: only common letters.
  static bool common(QStringView text);
  // Whether a block's readable text is its own text, cut in one pass: common
  // letters (so no chips), and no table or media.
  static bool commonBlock(const Block& block);

  // Equals ThoughtMentionIndex::excerpt(text, query).
  QString of(QStringView text) const;
  // The same for a common text, when `folded` starts with the UTF-8 form of
  // foldedForMention(text) (anything may follow it). `ascii` says every unit
  // of the text is below U+0080, so each folds to one byte.
  QString ofCommon(QStringView text, std::string_view folded, bool ascii = false) const;

private:
  int foldedBytes(char16_t unit) const;

  QString query_;
  // The folded trimmed query, then each of its words folded; empty ones left out.
  std::vector<std::string> needles_;
  // How many UTF-8 bytes the fold of each unit from U+0080 to U+02FF takes;
  // -1 until asked.
  mutable std::array<std::int8_t, 0x300 - 0x80> bytes_;
};

} // namespace velmora

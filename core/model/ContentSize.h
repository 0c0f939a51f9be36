#pragma once
// How much writing the editor lays out at once, and the rules that keep it
// there. Laying out text costs more than its length: a paragraph of 200,000
// characters without a space takes seconds, and table cells and blocks each
// cost far more than a character. So:
// - no paragraph holds more than kLongestParagraph characters: a longer text
//   block is split into blocks of at most that many, at a space when there is
//   one in its second half (never inside a surrogate pair), the marks
//   following their characters. The first piece keeps the block's id; the
//   others take new ids, and are paragraphs at the block's indent unless the
//   block is code, a quote or a callout, which go on as such;
// - a thought shows at once at most kShownAtOnce: characters (text and table
//   cells), blocks and table cells. Of a longer thought only the blocks
//   before the first one that doesn't fit are shown;
// - a paste that would take the thought past kShownAtOnce is refused.
// Pure functions (new ids come from Identifiers).

#include "core/foundation/Timestamp.h"
#include "core/model/Block.h"
#include "core/model/Collection.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::contentSize {

inline constexpr qsizetype kLongestParagraph = 10'000;

struct Weight {
  std::int64_t characters = 0;
  std::int64_t blocks = 0;
  std::int64_t cells = 0;

  Weight& operator+=(const Weight& other) {
    characters += other.characters;
    blocks += other.blocks;
    cells += other.cells;
    return *this;
  }
  bool within(const Weight& most) const {
    return characters <= most.characters && blocks <= most.blocks && cells <= most.cells;
  }
  friend bool operator==(const Weight&, const Weight&) = default;
};

inline constexpr Weight kShownAtOnce{2'000'000, 10'000, 5'000};

Weight weigh(const Block& block);
Weight weigh(std::span<const Block> blocks);

// Whether the block is one whose text is split when long.
bool splitsWhenLong(const Block& block);

// The blocks with every long text block split.
std::vector<Block> splittingLongParagraphs(std::vector<Block> blocks);
// Text with "\n" put where a line longer than kLongestParagraph is split
// (the places a paragraph of it would be split).
QString breakingLongLines(const QString& text);

// How many of the blocks, from the first, show at once.
std::size_t shownCount(std::span<const Block> blocks);

// In place: every thought's long paragraphs split, as replaceContent() writes
// a thought. Returns how many blocks were split (0: the library is as it was).
int splitLongParagraphs(Collection& library, Timestamp now);

} // namespace velmora::contentSize

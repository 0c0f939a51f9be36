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
//   block is code, a quote or a callout, which go on as such. Pasted writing
//   is split so that the paragraph it lands in keeps the limit too: the text
//   already before the caret and after the selection counts (Surroundings);
//   when the first piece has no room left, or no space in the second half of
//   what room there is, the paste starts a paragraph of its own;
// - a thought shows at once at most kShownAtOnce: characters (text and table
//   cells), blocks and table cells. Of a longer thought every paragraph
//   longer than kLongestParagraph shows only its first piece, and of what is
//   still too long only the blocks before the first one that doesn't fit;
// - a library's long paragraphs are split when it opens, where the thought
//   holding them then shows whole (where it wouldn't, a split would change
//   the library and still leave the thought shown in part, so it is left as
//   it was);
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
// What laying writing out costs, as a weight: each formatting mark (of the
// text or a cell) counts as kCharactersPerMark characters more, as Qt
// shapes every run of one format on its own, so a paragraph of hundreds of
// marks costs several times its length. added() and stepToward() count it.
inline constexpr std::int64_t kCharactersPerMark = 10;
Weight layoutWeight(const Block& block);
Weight layoutWeight(std::span<const Block> blocks);

// Whether the block is one whose text is split when long.
bool splitsWhenLong(const Block& block);

// What pasted writing joins in the paragraph it lands in: the characters
// ahead of its first line and behind its last.
struct Surroundings {
  qsizetype before = 0;
  qsizetype after = 0;
};

// The blocks with every long text block split; `around` joins the first
// block's text ahead and the last block's behind.
std::vector<Block> splittingLongParagraphs(std::vector<Block> blocks, Surroundings around = {});
// Text with "\n" put where a line is split so that no paragraph it makes,
// `around` included, is longer than kLongestParagraph.
QString breakingLongLines(QStringView text, Surroundings around = {});

// Cuts `text` to at most `room` characters (never between the halves of a
// surrogate pair): what a table cell or a task's wording, which never split,
// takes of a paste. Whether anything was cut.
bool cutToRoom(QString& text, qsizetype room);
// Where such a cut falls.
qsizetype cutPoint(QStringView text, qsizetype room);
// Every cell of a table block cut to kLongestParagraph, its marks to what
// is left of its text. Whether any was cut.
bool cuttingLongCells(Block& table);

// What of a thought's blocks shows at once: the blocks, long paragraphs cut
// to their first piece, and how many were cut and how many left out.
struct ShownPart {
  std::vector<Block> blocks;
  std::size_t cut = 0;
  std::size_t leftOut = 0;
  bool whole() const { return cut == 0 && leftOut == 0; }
};
ShownPart shownPart(std::vector<Block> blocks);

// How much text a list shows that `shown` doesn't: the characters of its
// blocks `shown` lacks, and those its changed blocks gained.
qsizetype addedText(std::span<const Block> shown, std::span<const Block> target);
// The same as a layout weight, with the blocks and table cells of `target`
// that `shown` lacks.
Weight added(std::span<const Block> shown, std::span<const Block> target);
// One step from `shown` toward `target`, for a change that adds more than
// lays out in one go: every block of `target` that `shown` holds (by id),
// and of the others, in order, as many as `budget` allows (at least one):
// characters of text and marks (their layout weight), or blocks and table
// cells too (each block costs Qt a paragraph to lay out, however short). A new table too large for the
// budget shows its first rows, and a table shown in part the next rows
// (at least one more a step). `target` itself once all of it fits.
std::vector<Block> stepToward(std::span<const Block> shown, const std::vector<Block>& target, Weight budget);
std::vector<Block> stepToward(std::span<const Block> shown, const std::vector<Block>& target, qsizetype budget);

// In place: the long paragraphs of every thought that then shows whole
// split, as replaceContent() writes a thought. Returns how many blocks were
// split (0: the library is as it was).
int splitLongParagraphs(Collection& library, Timestamp now);

} // namespace velmora::contentSize

#pragma once
// Decoding only what one edit touched: the paragraphs from the one where the
// edit starts to the one where it ends are decoded, and the blocks shown
// before and after them are kept as they are. The blocks around the touched
// paragraphs delimit the old blocks the edit replaced; the result is exactly
// what decoding the whole text gives (ids made unique the same way), or
// nothing when that cannot be told from the touched paragraphs alone (a
// table cell among them or next to them, neighbours that are not where the
// shown list has them, an id that a later block holds).

#include "Velmora/editor/WritingCharacterEdit.h"
#include "Velmora/editor/document/BlockTypography.h"

#include <optional>
#include <span>
#include <vector>

namespace velmora {

// The shown blocks [first, last) give way to `decoded`.
struct TouchedDecoding {
  qsizetype first = 0;
  qsizetype last = 0;
  std::vector<Block> decoded;

  // The whole new list.
  std::vector<Block> applied(std::span<const Block> shown) const;
};

// `shown` is the block list the text showed before the edit (no folded
// blocks hidden), `typing` what an empty last line decodes with.
std::optional<TouchedDecoding> decodeTouchedParagraphs(EditorText& text, std::span<const Block> shown,
                                                       const WritingCharacterEdit& edit, const EditorAttributes& typing,
                                                       const IdentifierSource& newIdentifier = {});

} // namespace velmora

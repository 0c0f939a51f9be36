#pragma once
// Blocks as editor text and back. Every block is one paragraph (a table one
// paragraph per cell) whose characters carry the block's identity and
// structure as paragraph keys; marks become character attributes with a
// marker key each, so reading them back never guesses from fonts or colours.
//
// Paragraph text by kind: embedded blocks one U+FFFC with an editor object
// (their text rides in the metadata); a divider one U+200B; code its text
// with line feeds as U+2028, an empty code block one U+200B marked as a
// placeholder; a table one paragraph per cell, each ended by "\n"; every
// other kind its text. Characters a paragraph cannot hold (line feeds,
// carriage returns, U+2029) become U+2028, one for one, so marks keep their
// offsets. Paragraphs are joined by "\n"; the last block of the list has none,
// and an empty last block is only its text's trailing attributes.

#include "Velmora/editor/document/AttributedText.h"
#include "Velmora/editor/document/EditorAppearance.h"
#include "Velmora/editor/document/EditorText.h"
#include "Velmora/editor/document/EditorValues.h"
#include "core/model/Block.h"
#include "core/model/WritingStructure.h"

#include <QLocale>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

class TypographyNeighbours;

// What rendering depends on besides the blocks.
struct TypographyContext {
  // The width available for writing, in points: sizes objects and tables.
  double width = 650;
  EditorAppearance appearance;
  // Chip tool tips are written for this locale.
  QLocale locale = QLocale::c();
  // Table widths and link detection; the plain defaults when null.
  const TypographyNeighbours* neighbours = nullptr;
  // The whole list whose headings contents blocks list, when the rendered
  // blocks leave some out (folded away); the rendered blocks when absent.
  std::optional<std::span<const Block>> outlineBlocks;
};

using IdentifierSource = std::function<QString()>;

namespace BlockTypography {

// heading1 26 px semibold, heading2 20, heading3 17; code monospaced 14 px;
// every other kind 16 px regular.
EditorFont font(BlockKind kind);
EditorParagraphStyle paragraphStyle(const Block& block, bool afterTable);
// The attributes of a block's paragraph: font, ink, paragraph style, id,
// kind, checked flag, indent and inline bold false; task planning and
// metadata JSON when there is some; a ticked to-do struck through in the
// muted ink, a quote in the muted ink.
EditorAttributes attributes(const Block& block, bool afterTable);
// A to-do whose task has a planned day, a due day or a reminder shows a line
// of dates under it.
bool hasTaskDateSummary(const Block& block);

// The paragraphs of the blocks in `indices` (all when absent), in order; the
// layout of each depends only on the block, whether a table precedes it in
// `blocks`, whether it is the last of `blocks` and, for a contents block, on
// the non-empty headings of `blocks`. Indices must lie within the list.
AttributedText render(std::span<const Block> blocks, const TypographyContext& context,
                      std::optional<BlockRange> indices = std::nullopt);
// The trailing attributes of render(blocks): the last block's attributes,
// none after a table or for no blocks.
EditorAttributes trailingAttributes(std::span<const Block> blocks);

// Writes a paragraph's marks over the first `textLength` units of `text`
// (a line feed may follow), in order; marks outside the text are skipped, and
// code blocks take none.
void apply(std::span<const TextMark> marks, AttributedText& text, qsizetype textLength, BlockKind kind,
           const TypographyContext& context);
// The marks of `range` (one paragraph's text, or a cell's), relative to its
// start, one per attribute run that carries any formatting.
std::vector<TextMark> marks(const EditorText& text, TextRange range, BlockKind kind);

// The blocks of the text, repairing ids and paragraph keys as it reads (see
// BlockDecoding.cpp). `typing` describes an empty text or an empty last line:
// the last line's own attributes merged with the caret's character format.
std::vector<Block> decode(EditorText& text, const EditorAttributes& typing, const IdentifierSource& newIdentifier = {});
// The blocks of the whole paragraphs in `range` (from a paragraph's start to
// a paragraph's end; reaching the end of the text takes an empty last line
// in), read and repaired exactly as decode() of the whole text reads them
// when the blocks before them hold the ids `takenBefore` names (and the ids
// of the blocks after them are not among theirs: the caller checks). Nothing
// when a paragraph is a table's cell, or the range holds only an empty last
// line: then the whole text must be decoded.
std::optional<std::vector<Block>> decodeParagraphs(EditorText& text, TextRange range, const EditorAttributes& typing,
                                                   const std::function<bool(const QString&)>& takenBefore,
                                                   const IdentifierSource& newIdentifier = {});
// The block of the one paragraph at `at`, read and repaired as decode() reads
// it (its id is unique within itself only): for an edit that stayed inside
// one paragraph. Nothing for a table's cell or the empty last line, which
// need the whole text.
std::optional<Block> decodeParagraph(EditorText& text, qsizetype at, const IdentifierSource& newIdentifier = {});

} // namespace BlockTypography

} // namespace velmora

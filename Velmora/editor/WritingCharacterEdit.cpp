/*
 * Turns one recorded edit into one new block when the edit stayed inside a single text paragraph
 * or table cell. applying() finds the old block by the id on the paragraph, checks that the
 * lengths agree with the edit, and decodes a copy of the text. For a table it first tries
 * retypedCell(), which replaces one cell of the old block, and otherwise decodes all the table's
 * paragraphs. A mismatch returns nothing, and the block list passed in stays as it was.
 */
#include "Velmora/editor/WritingCharacterEdit.h"

#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/MemoryEditorText.h"

#include "core/model/TableCells.h"

namespace velmora {

namespace read = EditorValueReading;

namespace {

// The table's cell paragraphs around one of them: the neighbouring
// paragraphs that carry the same block id, without the last one's "\n".
TextRange tableAround(const EditorText& text, TextRange cell, const QString& id) {
  const auto carriesID = [&](TextRange paragraph) {
    return paragraph.location < text.length() &&
           read::string(text.attributes(paragraph.location), EditorKey::blockID) == id;
  };
  qsizetype start = cell.location;
  while (start > 0) {
    const TextRange before = text.paragraphRange(start - 1);
    if (!carriesID(before)) break;
    start = before.location;
  }
  qsizetype end = cell.end();
  while (end < text.length()) {
    const TextRange after = text.paragraphRange(end);
    // An empty paragraph would not move `end` forward, so the walk must stop there.
    if (after.length <= 0 || !carriesID(after)) break;
    end = after.end();
  }
  if (end > start && text.text({end - 1, 1}) == u"\n") --end;
  return {start, end - start};
}

} // namespace

std::optional<WritingCharacterEdit::Applied>
WritingCharacterEdit::applying(std::span<const Block> blocks, const EditorText& text, qsizetype previousLength,
                               const EditorAttributes& typing, qsizetype hint) const {
  const qsizetype length = text.length();
  // The edit has to explain the whole change in length: 10 characters and a delta of 1 must now be
  // 11. Otherwise something else changed too.
  if (previousLength + delta != length) return std::nullopt;
  if (range.location < 0 || range.length < 0 || range.end() > length) return std::nullopt;

  TextRange paragraph = text.paragraphRange(range.location);
  // An empty paragraph at the end of the text has no character to read an id from, so the typing
  // attributes stand in.
  const EditorAttributes attributes = paragraph.location < length ? text.attributes(paragraph.location) : typing;
  const std::optional<QString> id = read::string(attributes, EditorKey::blockID);
  if (!id) return std::nullopt;
  const auto count = static_cast<qsizetype>(blocks.size());
  // The first block with the id (the hint names it when the caller knows
  // the ids to be distinct).
  qsizetype index = 0;
  // A hint of 0 needs no case of its own, since the search below starts at block 0.
  if (hint > 0 && hint < count && blocks[static_cast<std::size_t>(hint)].id == *id) {
    index = hint;
  } else {
    while (index < count && blocks[static_cast<std::size_t>(index)].id != *id) ++index;
  }
  if (index == count) return std::nullopt;
  const Block& old = blocks[static_cast<std::size_t>(index)];
  const bool table = old.kind == BlockKind::table;
  if (!table && !isText(old.kind)) return std::nullopt;

  // The closing break is not part of a block's or cell's text, so it must go before lengths are
  // compared: "abc\n" counts as 3.
  if (paragraph.length > 0 && text.text({paragraph.end() - 1, 1}) == u"\n") --paragraph.length;

  qsizetype oldLength = 0;
  if (table) {
    const auto row = read::integer(attributes, EditorKey::tableRow);
    const auto column = read::integer(attributes, EditorKey::tableColumn);
    // Row and column come from the text's attributes, so they are checked against the old cells
    // before they index them.
    if (!row || !column || *row < 0 || *column < 0 || *row >= static_cast<qint64>(old.cells.size()))
      return std::nullopt;
    const auto& cells = old.cells[static_cast<std::size_t>(*row)];
    if (*column >= static_cast<qint64>(cells.size())) return std::nullopt;
    oldLength = cells[static_cast<std::size_t>(*column)].size();
  } else {
    // An empty code block still takes up one character in the editor's text.
    oldLength = old.kind == BlockKind::code && old.text.isEmpty() ? 1 : old.text.size();
  }
  // This turns away a typed break. Typed at 2 in "abcd", it has the range {2, 1}, which ends at 3,
  // while the trimmed paragraph "ab" ends at 2.
  if (range.location < paragraph.location || range.end() > paragraph.end()) return std::nullopt;
  // This turns away a removed break. Joining "ab" and "cd" gives a paragraph of 4, but the old
  // length 2 with a delta of -1 allows only 1.
  if (oldLength + delta != paragraph.length) return std::nullopt;

  if (table) {
    if (std::optional<Applied> retyped = retypedCell(old, text, paragraph)) {
      // retypedCell() does not know the block's place in the list and leaves the index at 0.
      retyped->index = index;
      return retyped;
    }
  }
  TextRange decoded = paragraph;
  if (table) decoded = tableAround(text, paragraph, *id);
  // Decoding works on a copy because `text` is const here.
  MemoryEditorText copy(text.attributedText(decoded));
  std::vector<Block> result = BlockTypography::decode(copy, attributes);
  // An edit that split the block or changed its id or kind is more than a retyped block.
  if (result.size() != 1 || result.front().id != old.id || result.front().kind != old.kind) return std::nullopt;
  // Stays 0 for a block without cells.
  qsizetype cells = 0;
  for (const auto& row : result.front().cells) cells += static_cast<qsizetype>(row.size());
  return Applied{index, std::move(result.front()), cells, std::nullopt};
}

// Relies on applying() having checked row and column against `old`, and on `paragraph` coming
// without its break.
std::optional<WritingCharacterEdit::Applied> WritingCharacterEdit::retypedCell(const Block& old, const EditorText& text,
                                                                               TextRange paragraph) const {
  // What the whole table would decode to only while the rest of it is in the
  // shape decoding gives: every row as long, cell marks as decoding reads them.
  if (!cellsRectangular(old) || !cellMarksInReadShape(old)) return std::nullopt;
  const EditorAttributes attributes = text.attributes(paragraph.location);
  const auto row = read::integer(attributes, EditorKey::tableRow);
  const auto column = read::integer(attributes, EditorKey::tableColumn);
  if (!row || !column) return std::nullopt;
  const CellAddress at{static_cast<std::size_t>(*row), static_cast<std::size_t>(*column)};
  const QString typed = text.text(paragraph);
  const QString& was = old.cells[at.row][at.column];
  // The cell kept what lies outside the edited range: this is the cell edited.
  const qsizetype head = range.location - paragraph.location;
  // Typing "r" into "cat" to make "cart" gives head 2 and tail 1. Together they fit the old 3
  // characters, and "ca" and "t" match on both sides, so the cell is accepted.
  const qsizetype tail = paragraph.end() - range.end();
  if (head + tail > was.size() || QStringView(typed).left(head) != QStringView(was).left(head) ||
      QStringView(typed).right(tail) != QStringView(was).right(tail))
    return std::nullopt;
  // Text and marks are both read afresh for this one cell, and the address tells the caller which
  // cell was typed in.
  return Applied{0, cellWith(old, at, {typed, BlockTypography::marks(text, paragraph, BlockKind::paragraph)}), 1, at};
}

} // namespace velmora

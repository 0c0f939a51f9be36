/*
 * Cuts a list of blocks down to what a card preview can show, and builds the text label for such a
 * list. `of` works on its own copy: it drops trailing blank paragraphs, limits the number of
 * blocks, then shortens each block's text and table. Every step that loses content sets `omitted`,
 * so the result tells whether there is more than it shows.
 */
#include "Velmora/canvas/CanvasPreviewBlocks.h"

#include "core/foundation/Graphemes.h"
#include "core/model/ReadableText.h"

#include <QStringList>

#include <algorithm>

namespace velmora {

namespace {

// Cuts `text` to `clusters` characters and its marks with it; true when it
// was longer.
bool cut(QString& text, std::vector<TextMark>* marks, qsizetype clusters) {
  const qsizetype kept = graphemePrefixLength(text, clusters);
  if (kept >= text.size()) return false;
  text.truncate(kept);
  if (marks) {
    // Marks that start past the cut go first, so the length left for the others stays positive.
    // With 10 units kept, a mark at 6 of length 8 is shortened to 4.
    std::erase_if(*marks, [&](const TextMark& mark) { return mark.start >= kept; });
    for (TextMark& mark : *marks) mark.length = std::min<std::int64_t>(mark.length, kept - mark.start);
  }
  return true;
}

// True when the table lost rows, cells or characters.
bool capTable(Block& block) {
  bool omitted = false;
  std::vector<std::vector<std::vector<TextMark>>> cellMarks;
  // Marks are edited in a copy and written back only if the block had them, so a table without
  // cell marks stays without.
  const bool hasCellMarks = block.cellMarks.has_value();
  if (hasCellMarks) cellMarks = *block.cellMarks;
  if (block.cells.size() > CanvasPreviewBlocks::kTableRows) {
    omitted = true;
    block.cells.resize(CanvasPreviewBlocks::kTableRows);
  }
  if (cellMarks.size() > block.cells.size()) cellMarks.resize(block.cells.size());
  for (std::size_t row = 0; row < block.cells.size(); ++row) {
    std::vector<QString>& cells = block.cells[row];
    if (cells.size() > CanvasPreviewBlocks::kTableCells) {
      omitted = true;
      cells.resize(CanvasPreviewBlocks::kTableCells);
    }
    // There may be fewer mark rows or cells than text cells; those without marks are still cut,
    // with a null pointer.
    std::vector<std::vector<TextMark>>* rowMarks = row < cellMarks.size() ? &cellMarks[row] : nullptr;
    if (rowMarks && rowMarks->size() > cells.size()) rowMarks->resize(cells.size());
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
      std::vector<TextMark>* marks = rowMarks && cell < rowMarks->size() ? &(*rowMarks)[cell] : nullptr;
      // cut stands left of the || so that it runs for each cell; the other way round, cutting
      // would stop after the first loss.
      omitted = cut(cells[cell], marks, CanvasPreviewBlocks::kCellLimit) || omitted;
    }
  }
  if (hasCellMarks) block.cellMarks = std::move(cellMarks);
  return omitted;
}

} // namespace

CanvasPreviewBlocks CanvasPreviewBlocks::of(std::vector<Block> blocks, bool hasMore) {
  // Done before counting, so trailing blank paragraphs alone do not mark the preview as shortened.
  // The last remaining block stays even if blank, and blank paragraphs between others are kept.
  while (blocks.size() > 1 && blocks.back().kind == BlockKind::paragraph && blocks.back().text.isEmpty())
    blocks.pop_back();
  CanvasPreviewBlocks shown;
  // Must be read before the resize below, which hides that there were more blocks.
  shown.omitted = hasMore || blocks.size() > static_cast<std::size_t>(kBlockLimit);
  if (blocks.size() > static_cast<std::size_t>(kBlockLimit)) blocks.resize(kBlockLimit);
  for (Block& block : blocks) {
    if (cut(block.text, &block.marks, kTextLimit)) shown.omitted = true;
    if (block.kind == BlockKind::table && capTable(block)) shown.omitted = true;
  }
  shown.blocks = std::move(blocks);
  return shown;
}

QString canvasPreviewLabel(const std::vector<Block>& blocks) {
  QStringList lines;
  for (const Block& block : blocks) {
    const QString text = plainText(block);
    if (block.kind == BlockKind::todo) {
      const QString state = block.checked ? QStringLiteral("Completed task") : QStringLiteral("Incomplete task");
      lines << (text.isEmpty() ? state : state + QStringLiteral(": ") + text);
    } else {
      lines << text;
    }
  }
  const QString label = lines.join(QLatin1Char('\n'));
  // The prompt appears for no blocks or a single block without text; two or more blocks are joined
  // by a line break, so their label is not empty.
  return label.isEmpty() ? QStringLiteral("Write a thought…") : label;
}

} // namespace velmora

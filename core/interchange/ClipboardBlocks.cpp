#include "core/interchange/ClipboardBlocks.h"

#include "core/foundation/JsonCoding.h"
#include "core/model/SimpleTables.h"
#include "core/model/WritingStructure.h"

#include <algorithm>

namespace velmora::ClipboardBlocks {

namespace {

void keepMarksInside(const QString& text, std::vector<TextMark>& marks) {
  const qsizetype size = text.size();
  std::erase_if(marks, [size](const TextMark& mark) {
    return mark.start < 0 || mark.length < 1 || mark.start > size - mark.length;
  });
}

// A grid no editor could lay out is cut before it is made rectangular, so a
// few bytes of ragged rows cannot ask for millions of padding cells. Rows are
// bounded by the cells they make (a long table of one column is a thought's
// ordinary table), columns by a side as well.
void boundGrid(Block& block) {
  auto& cells = block.cells;
  if (cells.size() > static_cast<std::size_t>(kMaximumTableCells)) cells.resize(kMaximumTableCells);
  std::size_t columns = 1;
  for (auto& row : cells) {
    if (row.size() > static_cast<std::size_t>(kMaximumTableSide)) row.resize(kMaximumTableSide);
    columns = std::max(columns, row.size());
  }
  const std::size_t rows = static_cast<std::size_t>(kMaximumTableCells) / columns;
  if (cells.size() > rows) cells.resize(rows);
}

} // namespace

std::optional<QByteArray> encode(std::span<const Block> blocks) {
  auto bytes = encodeJson(std::vector<Block>(blocks.begin(), blocks.end()));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::vector<Block>> decode(QByteArrayView data) {
  auto blocks = decodeJson<std::vector<Block>>(data);
  if (!blocks) return std::nullopt;
  std::erase_if(*blocks, [](const Block& block) {
    return block.kind == BlockKind::table && std::ranges::all_of(block.cells, &std::vector<QString>::empty);
  });
  if (blocks->empty()) return std::nullopt;
  for (Block& block : *blocks) sanitize(block);
  return std::move(*blocks);
}

void sanitize(Block& block) {
  block.indent = std::clamp<std::int64_t>(block.indent, 0, WritingStructure::maximumIndent);
  keepMarksInside(block.text, block.marks);
  if (block.media && !block.media->isValid()) block.media.reset();
  if (block.kind == BlockKind::table) boundGrid(block);
  normalizeTable(block);
  if (block.cellMarks) {
    auto& rows = *block.cellMarks;
    rows.resize(block.cells.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
      rows[row].resize(block.cells[row].size());
      for (std::size_t column = 0; column < rows[row].size(); ++column)
        keepMarksInside(block.cells[row][column], rows[row][column]);
    }
  }
}

} // namespace velmora::ClipboardBlocks

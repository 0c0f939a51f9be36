// libFuzzer entry point for the editor's own clipboard flavour: any bytes,
// decoded as "com.orvane.blocks" and given fresh date chips as paste does,
// must give blocks the library model holds (indents, marks, valid media,
// rectangular and bounded tables), and decoding them again changes nothing.
#include "core/dates/DateIdentities.h"
#include "core/interchange/ClipboardBlocks.h"

#include "ReaderInvariants.h"

#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void checkBlock(const Block& block) {
  fuzzing::require(block.indent >= 0 && block.indent <= WritingStructure::maximumIndent);
  for (const TextMark& mark : block.marks)
    fuzzing::require(mark.start >= 0 && mark.length >= 1 && mark.start + mark.length <= block.text.size());
  if (block.media) fuzzing::require(block.media->isValid());
  if (block.kind == BlockKind::table) {
    fuzzing::require(!block.cells.empty());
    const std::size_t columns = block.cells.front().size();
    fuzzing::require(columns >= 1 && columns <= std::size_t(ClipboardBlocks::kMaximumTableSide));
    fuzzing::require(block.cells.size() * columns <= std::size_t(ClipboardBlocks::kMaximumTableCells));
    for (const auto& row : block.cells) fuzzing::require(row.size() == columns);
  }
  if (!block.cellMarks) return;
  fuzzing::require(block.cellMarks->size() == block.cells.size());
  for (std::size_t row = 0; row < block.cells.size(); ++row) {
    fuzzing::require((*block.cellMarks)[row].size() == block.cells[row].size());
    for (std::size_t column = 0; column < block.cells[row].size(); ++column)
      for (const TextMark& mark : (*block.cellMarks)[row][column])
        fuzzing::require(mark.start >= 0 && mark.length >= 1 &&
                         mark.start + mark.length <= block.cells[row][column].size());
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::optional<std::vector<Block>> blocks = ClipboardBlocks::decode(json);
  if (!blocks) return 0;
  fuzzing::require(!blocks->empty());
  for (Block& block : *blocks) {
    renewDateIdentities(block);
    checkBlock(block);
  }
  const std::optional<QByteArray> encoded = ClipboardBlocks::encode(*blocks);
  if (!encoded) return 0;
  fuzzing::require(ClipboardBlocks::decode(*encoded) == blocks);
  return 0;
}

/*
 * Brings freshly read blocks within the model's limits, changing them in place. Line breaks are
 * settled before marks are checked, and table cells take the same path as ordinary text.
 */
#include "core/interchange/ReaderBounds.h"

#include "core/model/WritingStructure.h"

#include <algorithm>

namespace velmora {

namespace {

void boundMarks(const QString& text, std::vector<TextMark>& marks) {
  const qsizetype size = text.size();
  std::erase_if(marks, [size](const TextMark& mark) {
    // Subtracting the length avoids the overflow that start + length could cause. In a text of 5
    // units, start 3 with length 2 stays, while start 4 with length 2 is dropped.
    return mark.start < 0 || mark.length < 1 || mark.start > size - mark.length;
  });
}

} // namespace

void boundReadText(QString& text, std::vector<TextMark>& marks) {
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r') c = kLineSeparator;
  boundMarks(text, marks);
}

void boundReadBlocks(std::vector<Block>& blocks) {
  for (Block& block : blocks) {
    block.indent = std::clamp<std::int64_t>(block.indent, 0, WritingStructure::maximumIndent);
    if (block.kind == BlockKind::code) {
      for (QChar& c : block.text)
        if (c == u'\r') c = u'\n';
      useLineFeedsInCode(block);
      boundMarks(block.text, block.marks);
    } else {
      boundReadText(block.text, block.marks);
    }
    for (std::size_t row = 0; row < block.cells.size(); ++row) {
      for (std::size_t column = 0; column < block.cells[row].size(); ++column) {
        // A cell without marks still needs its line breaks replaced, so an empty list takes their
        // place.
        std::vector<TextMark> none;
        std::vector<TextMark>* marks = &none;
        if (block.cellMarks && row < block.cellMarks->size() && column < (*block.cellMarks)[row].size())
          marks = &(*block.cellMarks)[row][column];
        boundReadText(block.cells[row][column], *marks);
      }
    }
  }
}

} // namespace velmora

#pragma once
// What every document the readers return must satisfy, whatever the input;
// a violation stops the fuzzer with a crash report.

#include "core/interchange/ClipboardDocument.h"
#include "core/model/WritingStructure.h"

#include <cstdlib>

namespace velmora::fuzzing {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline void checkMarks(const QString& text, const std::vector<TextMark>& marks) {
  for (const TextMark& mark : marks)
    require(mark.start >= 0 && mark.length >= 1 && mark.start + mark.length <= text.size());
}

// One line break inside a block: U+2028, or a line feed in code.
inline void checkText(const QString& text, const std::vector<TextMark>& marks) {
  require(!text.contains(u'\n') && !text.contains(u'\r'));
  checkMarks(text, marks);
}

inline void checkCode(const QString& text, const std::vector<TextMark>& marks) {
  require(!text.contains(QChar(0x2028)) && !text.contains(u'\r'));
  checkMarks(text, marks);
}

inline void checkDocument(const ClipboardDocument& document) {
  for (const Block& block : document.blocks) {
    require(!block.id.isEmpty());
    require(block.indent >= 0 && block.indent <= WritingStructure::maximumIndent);
    if (block.kind == BlockKind::code)
      checkCode(block.text, block.marks);
    else
      checkText(block.text, block.marks);
    if (block.cellMarks) require(block.cellMarks->size() == block.cells.size());
    for (std::size_t row = 0; row < block.cells.size(); ++row) {
      for (std::size_t column = 0; column < block.cells[row].size(); ++column) {
        const bool hasMarks = block.cellMarks && column < (*block.cellMarks)[row].size();
        checkText(block.cells[row][column], hasMarks ? (*block.cellMarks)[row][column] : std::vector<TextMark>{});
      }
    }
  }
  // The notice is built from the adaptations alone and always exists with them.
  require(document.notice().has_value() == !document.adaptations.empty());
}

} // namespace velmora::fuzzing

#pragma once
// Return decides which block comes next: a split, an empty block above, the
// end of an empty list item, a toggle's first child, a line inside a code
// block or a table cell, a paragraph after an embedded block. The whole
// press is one undo step "Insert block". Shift+Return is the soft line break
// inside the block. GUI thread only.

namespace velmora {

class BlockTextView;
class EditorInput;

class BlockBreaks {
public:
  BlockBreaks(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  // Return.
  void insertNewline();
  // Shift+Return.
  void insertLineBreak();

private:
  void insertBlockBreak();

  EditorInput& input_;
  BlockTextView& view_;
};

} // namespace velmora

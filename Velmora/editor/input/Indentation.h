#pragma once
// Tab and Shift+Tab never put a tab into ordinary text: they indent and
// outdent blocks with their nested blocks, move between table cells, and
// inside a code block indent or outdent the selected lines. In a task's
// editor they move the focus instead. GUI thread only.

namespace velmora {

class BlockTextView;
class EditorInput;

class Indentation {
public:
  Indentation(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  void insertTab();
  void insertBacktab();
  // The selected blocks (with what nests under them) by `delta` levels.
  void indentSelection(int delta);
  void indentCodeSelection(bool backwards);

private:
  EditorInput& input_;
  BlockTextView& view_;
};

} // namespace velmora

#pragma once
// Backspace, Delete and the deletions by word or to the line's end. They
// keep the block structure sound: selected blocks go to the Trash, code
// blocks never join their neighbours, table cells never merge and no block
// is pulled into a table, a block's start first outdents or loses its kind
// before it joins the block above, an embedded block is selected before it
// goes, and removing a date chip is its own undo step. GUI thread only.

#include <QtGlobal>

namespace velmora {

class BlockTextView;
class EditorInput;

class DeletionKeys {
public:
  DeletionKeys(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  enum class Deletion { backward, forward, wordBackward, wordForward, toLineStart, toLineEnd };
  void deleteBackward();
  void deleteForward();
  // Selects by the move (a word, to the line's end) and deletes that.
  void deleteByMove(Deletion deletion);

private:
  enum class Direction { backward, forward };
  void deleteCharacter(Direction direction);
  // Whether a caret with nothing selected is kept from deleting across a
  // structure; the backward rule may act instead (outdent, change the kind).
  bool keptFromJoiningBackward(qsizetype at);
  bool keptFromJoiningForward(qsizetype at);
  bool deleteCodeCharacter(Direction direction);
  bool deleteCodeSelection(Deletion deletion);

  EditorInput& input_;
  BlockTextView& view_;
};

} // namespace velmora

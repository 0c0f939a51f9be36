#pragma once
// Input-method composition: the marked (provisional) text lives in Qt's
// layout, never in the library; a commit enters through the typing path as
// composed text (no typing shortcut fires on it). A composition that begins
// over selected blocks stands in for them until it ends, and then replaces
// them exactly as typing would, or gives them back when it ends empty.
// GUI thread only.

#include "Velmora/editor/document/EditorText.h"

#include "core/history/WritingSelection.h"

#include <QString>

#include <optional>

class QInputMethodEvent;

namespace velmora {

class BlockTextView;
class EditorInput;

class CompositionInput {
public:
  CompositionInput(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  void inputMethod(QInputMethodEvent& event);
  // Commits the marked text as it stands (nothing when none is marked).
  void unmarkText();
  // Ends a composition over selected blocks: they come back as stored and
  // `text` (when any) replaces them. False when none was running.
  bool completeBlockComposition(const QString& text);
  // An empty code block's placeholder stands for its text: `range` on it
  // becomes the placeholder itself.
  TextRange codeInsertionRange(TextRange range) const;
  bool composingOverBlocks() const { return blockComposition_.has_value(); }

private:
  EditorInput& input_;
  BlockTextView& view_;
  std::optional<WritingSelection> blockComposition_;
};

} // namespace velmora

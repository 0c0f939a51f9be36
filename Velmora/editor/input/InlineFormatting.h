#pragma once
// Bold, italic, inline code, underline and strikethrough over the selection
// (or in the typing attributes with nothing selected), and opening the link
// editor. A selection's state is on, off or mixed: a toggle over a mixed
// selection formats all of it. Never inside code blocks. GUI thread only.

#include "Velmora/editor/document/EditorAttributes.h"
#include "Velmora/editor/input/EditorKeys.h"

#include <QString>

#include <functional>

namespace velmora {

class BlockTextView;
class EditorInput;

class InlineFormatting {
public:
  InlineFormatting(EditorInput& input, BlockTextView& view) : input_(input), view_(view) {}

  enum class Trait { bold, italic };
  enum class State { off, on, mixed };
  void toggleTrait(Trait trait);
  void toggleCode();
  // Underline and strikethrough: the marker key and its visual. Off when
  // every non-blank run of the selection (or the typing attributes) has
  // it, else on over all of it.
  void toggleWritingStyle(EditorKey marker, EditorKey visual, const QString& label);
  // One run's attributes with the style turned on or off; turning off keeps
  // what the block or a link draws (a ticked to-do's strike, a link's
  // underline).
  static EditorAttributes styleToggled(EditorAttributes attributes, EditorKey marker, EditorKey visual, bool turningOn);
  // Whether attribute commands may act: editable, and neither the
  // selection nor the caret in code.
  bool writingAttributesEditable() const;
  // The engine of the attribute commands: each run of the selection
  // changed by `transform` (its attributes replaced whole), one undo step
  // `label`, the selection kept; with nothing selected only the typing
  // attributes change (no step). Marked text is committed first; refused
  // silently where writingAttributesEditable() is false.
  void changeWritingAttributes(const QString& label, const std::function<void(EditorAttributes&)>& transform);
  void editSelectedLink();
  State attributeState(const std::function<bool(const EditorAttributes&)>& predicate) const;
  static bool traitApplied(const EditorAttributes& attributes, Trait trait);

private:
  EditorAttributes changedTrait(const EditorAttributes& run, Trait trait, bool adding) const;
  EditorAttributes changedCode(const EditorAttributes& run, bool adding) const;
  bool codeGuard() const;

  EditorInput& input_;
  BlockTextView& view_;
};

} // namespace velmora

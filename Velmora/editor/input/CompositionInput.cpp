// Input-method composition: the marked (provisional) text lives in Qt's
// layout, never in the library; a commit enters through the typing path as
// composed text (no typing shortcut fires on it). A composition that begins
// over selected blocks stands in for them until it ends, and then replaces
// them exactly as typing would, or gives them back when it ends empty.
#include "Velmora/editor/input/CompositionInput.h"

#include "Velmora/editor/input/EditorInput.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/EditorValueReading.h"

#include <QInputMethodEvent>

namespace velmora {

void CompositionInput::inputMethod(QInputMethodEvent& event) {
  BlockEditorCoordinator* editor = input_.owner();
  const QString commit = event.commitString();
  const QString preedit = event.preeditString();
  const bool wasComposing = input_.hasMarkedText();
  if (!preedit.isEmpty() && !wasComposing) {
    if (editor && view_.structuralSelectionIDs() && !blockComposition_)
      blockComposition_ = editor->captureWritingSelection();
    // In an empty code block the composition takes the placeholder's place.
    const TextRange selected = input_.selection();
    const TextRange mapped = codeInsertionRange(selected);
    if (editor && mapped != selected) editor->setSelectedRange(mapped);
  }
  const bool ending = wasComposing && preedit.isEmpty();
  if (commit.isEmpty() && event.replacementLength() == 0) {
    if (ending && blockComposition_) {
      completeBlockComposition(QString());
      return;
    }
    view_.platformInputMethodEvent(event);
    // A composition that ended without text leaves what it had removed.
    if (ending && editor) editor->textDidChange();
    return;
  }
  if (blockComposition_) {
    completeBlockComposition(commit);
  } else {
    // The marked text goes first, so the commit is the only insertion.
    if (wasComposing) {
      QInputMethodEvent cleared;
      view_.platformInputMethodEvent(cleared);
    }
    std::optional<TextRange> replacement;
    if (event.replacementLength() > 0) {
      const TextRange at = input_.selection();
      replacement = TextRange{at.location + event.replacementStart(), event.replacementLength()};
    }
    input_.typing().typeText(commit, replacement, false, true);
  }
  if (!preedit.isEmpty()) {
    QInputMethodEvent next(preedit, event.attributes());
    view_.platformInputMethodEvent(next);
  }
}

void CompositionInput::unmarkText() {
  if (!input_.hasMarkedText()) return;
  view_.commitMarkedText();
}

bool CompositionInput::completeBlockComposition(const QString& text) {
  BlockEditorCoordinator* editor = input_.owner();
  if (!blockComposition_ || !editor) return false;
  const WritingSelection saved = *std::exchange(blockComposition_, std::nullopt);
  {
    // Ending the provisional text is no edit of the writing.
    const bool was = editor->rendering();
    editor->setRendering(true);
    if (input_.hasMarkedText()) {
      QInputMethodEvent cleared;
      view_.platformInputMethodEvent(cleared);
    }
    editor->setRendering(was);
  }
  view_.recorder().clear();
  // The selected blocks come back as stored, selected as before.
  editor->render(editor->lastBlocks(), false, {}, false);
  editor->restoreWritingSelection(saved);
  if (!text.isEmpty()) input_.typing().typeText(text, std::nullopt, false, false);
  return true;
}

TextRange CompositionInput::codeInsertionRange(TextRange range) const {
  BlockEditorCoordinator* editor = input_.owner();
  if (!editor) return range;
  const Block* block = input_.currentBlock();
  if (!block || block->kind != BlockKind::code || !block->text.isEmpty()) return range;
  const std::optional<TextRange> found = editor->range(block->id);
  const DocumentEditorText& text = view_.editorText();
  if (!found || found->isEmpty() || found->location >= text.length()) return range;
  const qsizetype p = found->location;
  if (!EditorValueReading::isTrue(text.attributes(p), EditorKey::codePlaceholder) ||
      text.text({p, 1}) != QString(QChar(0x200B)))
    return range;
  if (range.location < p || range.end() > p + 1) return range;
  return {p, 1};
}

} // namespace velmora

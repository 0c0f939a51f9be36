/*
 * Applies a palette's formatting choice to the editor's selection. Inline styles run as the
 * editor's own shortcuts, while clearing goes through the coordinator's neighbours. Colours are
 * written here directly as text attributes: the runs are collected, changed as copies and written
 * back in one group, and then the coordinator is told of the edit.
 */
#include "Velmora/pickers/views/PaletteFormatting.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/WritingPalette.h"
#include "Velmora/editor/input/EditorInput.h"
#include "Velmora/editor/input/EditorShortcuts.h"

#include "core/foundation/RawStrings.h"

namespace velmora::PaletteFormatting {

void perform(BlockTextView& editor, EditorFormattingCommand command) {
  EditorInput& input = editor.input();
  switch (command) {
  case EditorFormattingCommand::bold: input.runShortcut(EditorShortcut::bold); return;
  case EditorFormattingCommand::italic: input.runShortcut(EditorShortcut::italic); return;
  case EditorFormattingCommand::underline: input.runShortcut(EditorShortcut::underline); return;
  case EditorFormattingCommand::strike: input.runShortcut(EditorShortcut::strikethrough); return;
  case EditorFormattingCommand::code: input.runShortcut(EditorShortcut::inlineCode); return;
  case EditorFormattingCommand::link: input.formatting().editSelectedLink(); return;
  case EditorFormattingCommand::clear:
    // An editor without an owner ignores the clear command.
    if (BlockEditorCoordinator* coordinator = editor.owner()) coordinator->neighbours().clearWritingFormatting();
    return;
  }
}

void setWritingColor(BlockTextView& editor, std::optional<WritingColor> color, bool highlight) {
  BlockEditorCoordinator* coordinator = editor.owner();
  if (!coordinator || !coordinator->canEditBlockControls() || editor.selectionContainsCode()) return;
  const TextRange selected = coordinator->selectedRange();
  if (selected.isEmpty()) return;
  DocumentEditorText& text = editor.editorText();
  const EditorKey marker = highlight ? EditorKey::writingHighlight : EditorKey::writingColor;
  const EditorKey visual = highlight ? EditorKey::backgroundColor : EditorKey::foregroundColor;
  // The new attributes are gathered first and written after the walk, so that forEachRun does not
  // step through runs that are being changed.
  std::vector<std::pair<TextRange, EditorAttributes>> runs;
  text.forEachRun(selected, [&](const EditorAttributes& run, TextRange range) {
    EditorAttributes attributes = run;
    const bool code = EditorValueReading::boolean(run, EditorKey::inlineCode).value_or(false);
    if (color) {
      // The marker records the colour by its raw name and the visual attribute holds the paint
      // that shows it, so the two are set and removed together.
      attributes.set(marker, QString::fromLatin1(rawString(*color)));
      attributes.set(visual, highlight ? QVariant::fromValue(WritingPalette::highlight(*color, editor.appearance()))
                                       : QVariant::fromValue(EditorInk::writing(*color)));
    } else {
      attributes.remove(marker);
      // A run marked as inline code gets a faint label fill in place of the highlight, where other
      // runs lose their background altogether.
      if (highlight && code)
        attributes.set(visual, QVariant::fromValue(EditorInk::of(EditorInk::Role::quaternaryLabel, 0.12)));
      else
        attributes.remove(visual);
    }
    runs.emplace_back(range, std::move(attributes));
    return true;
  });
  {
    // The group ends with this scope, before the coordinator hears of the change.
    EditingGroup group(text);
    for (const auto& [range, attributes] : runs) text.setAttributes(range, attributes);
  }
  // The label is set before textDidChange() so that it is in place when the edit is reported.
  coordinator->nextEditLabel = highlight ? QStringLiteral("Highlight") : QStringLiteral("Text color");
  coordinator->textDidChange();
  // Only attributes changed, not the text's length, so the range read at the start still covers
  // the same characters.
  coordinator->setSelectedRange(selected);
}

} // namespace velmora::PaletteFormatting

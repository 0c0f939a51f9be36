#pragma once
// Changing what kind of block a paragraph is, and ticking to-dos.
//
// convert() changes the block at the caret (a Markdown marker typed at its
// start may be consumed with it); turnInto() changes chosen blocks (one goes
// through convert(); several only between text kinds). Each change is one
// undo step "Turn into " + the kind's label in lower case, filed with the
// selection before and after. A task that loses its plan, due day or
// reminder asks first; a standalone task is never converted (the notice
// says why). Soft line breaks are line separators (U+2028) in text kinds and
// line feeds in code, swapped by a change between the two; code takes the
// language chosen last (the preference "codeLanguage").
//
// Everything refuses silently unless the editor may change blocks
// (editable, no input-method text, a writable store, current content), and
// in a task row's editor. GUI thread only.

#include "core/model/BlockKind.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class BlockEditorCoordinator;
struct RemovalAlert;

namespace KindChanges {

inline const QString kStandaloneTaskNotice = QStringLiteral("Move this task into a thought before changing its type.");

// "Turn into heading 1", "Turn into to-do list", …
QString changeLabel(BlockKind target);

void convert(BlockEditorCoordinator& editor, BlockKind target, const std::optional<QString>& consumingPrefix = {});
void turnInto(BlockEditorCoordinator& editor, BlockKind target, const std::vector<QString>& ids);

// Completes or reopens the to-do through the store, which records the step;
// the editor then shows the stored block.
void toggleCheck(BlockEditorCoordinator& editor, const QString& id);

// The caret to the block's start (unless it is inside it already), the
// keyboard to the editor for editing.
void selectBlock(BlockEditorCoordinator& editor, const QString& id);
// A selection that takes in a code block's own line end loses it.
void trimConvertedCodeSelection(BlockEditorCoordinator& editor);
// A code block's language picker, or another embedded block's editor.
void configureWritingElement(BlockEditorCoordinator& editor, const QString& id);

// "Turn this task into text?" and "Change these task blocks?".
RemovalAlert taskToTextAlert();
RemovalAlert changeTaskBlocksAlert();

} // namespace KindChanges

} // namespace velmora

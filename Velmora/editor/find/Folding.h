#pragma once
// Folding toggles in an open editor. A folded toggle hides its section (the
// deeper blocks right after it); which toggles are folded is the
// coordinator's `collapsedBlocks`, read from the store when the editor
// starts showing writing and saved there (FoldedBlocks.h) when the user
// folds or unfolds one. Edits act on the shown blocks and always put the
// hidden ones back, so folding never loses writing.

#include <QString>

namespace velmora {

class BlockEditorCoordinator;

namespace Folding {

// Folds (`collapsed`) or unfolds the toggle with the id; nothing for another
// block or without a text view. Folding a toggle whose section holds the
// caret puts the caret at the start of the toggle's line first. Saved, the
// text shown again and the editor's focus applied.
void setSectionCollapsed(BlockEditorCoordinator& editor, const QString& id, bool collapsed);

// The toggle's disclosure: unfolds a folded toggle, folds another.
void toggleSection(BlockEditorCoordinator& editor, const QString& id);

// Unfolds every folded toggle whose section holds the block; saved and shown
// again when anything changed. True when something unfolded.
bool revealFoldedAncestors(BlockEditorCoordinator& editor, const QString& blockID);

} // namespace Folding

} // namespace velmora
